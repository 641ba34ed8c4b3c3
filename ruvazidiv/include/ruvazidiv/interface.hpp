#pragma once

// A native module's declared interface: its kind, category, jacks, knobs,
// source hash, stated maker and MIDI flag, as its spec entry point or a package
// header gives it in JSON. Reading judges only the JSON shape; problem() judges
// whether the system can serve what is declared.

#include "rovivev/json/reader.hpp"
#include "rovivev/result.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace ruvazidiv {

// The kind of signal a jack carries.
enum class Signal : std::uint8_t { audio, control, logic };

// An input jack: a plain name, or the object form with its flags.
struct Input {
    struct Port {
        std::string name;
        bool pitch = false;
        bool hidden = false;
        std::optional<Signal> signal; // none: guessed from the name
        bool operator==(const Port&) const = default;
    };
    std::variant<std::string, Port> form;

    const std::string& name() const;
    bool pitch() const;
    bool hidden() const;
    std::optional<Signal> signal() const;
    bool operator==(const Input&) const = default;
};

// An output jack: a plain name, or the object form with its signal.
struct Output {
    struct Port {
        std::string name;
        std::optional<Signal> signal;
        bool operator==(const Port&) const = default;
    };
    std::variant<std::string, Port> form;

    const std::string& name() const;
    std::optional<Signal> signal() const;
    bool operator==(const Output&) const = default;
};

// One knob; its index in the list is its parameter index.
struct Param {
    std::string name;
    float min = 0.0f;
    float max = 0.0f;
    float default_value = 0.0f;
    std::string unit;
    std::string scaling = "lin"; // "lin", "exp" or "enum"; any other text reads
    std::vector<std::string> labels;
    bool operator==(const Param&) const = default;
};

struct Interface {
    std::string module; // "native/<maker>/<name>" for a sound interface
    std::string category = "custom";
    std::vector<Input> inputs;
    std::vector<Output> outputs;
    std::vector<Param> params;
    std::optional<std::string> source_hash;
    std::string vendor; // empty: not stated
    bool midi = false;
    bool operator==(const Interface&) const = default;

    // The interface in `text`, or the first fault with its line and column.
    static rovivev::Result<Interface, std::string> from_json(std::string_view text);
    // Reads one interface where it is the value in a larger document; throws
    // json::Error.
    static Interface read(rovivev::json::Reader& in);

    // The text after the last "/" of the kind (the whole kind without one).
    std::string_view name() const;
    // The maker named in a kind of the form native/<maker>/<name>, else none.
    std::optional<std::string_view> maker() const;
    // The first reason the system cannot serve this interface, else none.
    std::optional<std::string> problem() const;
};

// The category of an interface that names none.
std::string_view custom();
// The scaling of a knob that names none.
std::string_view lin();

// The first reason one part of a kind (a maker's or a module's name) cannot
// stand as a file or folder name everywhere, else none.
std::optional<std::string> name_part_problem(std::string_view part);
// The first reason a compiled module's kind is not native/<Maker>/<Name> with
// a maker's and a module's name that name_part_problem passes, else none.
std::optional<std::string> native_kind_problem(std::string_view kind);
// The same for the kind of any module kept as a file of its own: faust/<Name>
// (its name by name_part_problem) or a compiled module's kind.
std::optional<std::string> module_kind_problem(std::string_view kind);

} // namespace ruvazidiv
