#pragma once

// How a module describes itself: its kind, category, ports, knobs and maker.
// A module's spec() builds one afresh; the SDK writes it as the spec JSON that
// kelvane_module_spec hands out and reads its defaults and port counts for
// every new instance.
//
//     return Spec("native/Function")
//         .vendor("Kelvane")
//         .category("env")
//         .input_as("Gate", Signal::logic)
//         .output("Out")
//         .param(Param("Rise", 0.001f, 10, 0.1f).unit("s"));

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kelvane_module {

// What a port carries; `unstated` ports are written without a signal.
enum class Signal : std::uint8_t { audio = 0, control = 1, logic = 2, unstated = 3 };

// How a knob moves over its range; an `enumeration` knob picks one of its labels.
enum class Scaling : std::uint8_t { lin = 0, exp = 1, enumeration = 2 };

struct Param {
    std::string name;
    std::string unit_text;           // shown after the value ("ms", "Hz", "%" ...); empty for none
    std::vector<std::string> labels; // one per whole value from 0, for enumeration knobs
    float min = 0;
    float max = 0;
    float default_value = 0;
    Scaling scaling = Scaling::lin;

    // A linear knob without unit and labels.
    Param(std::string name, float min, float max, float default_value);

    Param& unit(std::string text);

    // A knob over `labels`: 0 to the last label's index (0 when there are
    // none), the default capped at that.
    static Param choice(std::string name, std::vector<std::string> labels,
                        std::size_t default_index);
};

struct Spec {
    std::string name; // "native/<Name>", or "faust/<Name>" for Faust code
    std::string category_key = "custom";
    std::vector<std::string> inputs;
    std::vector<std::string> outputs;
    std::vector<Param> params;
    // The maker. A compiled module needs one: the host plays it as
    // "native/<maker>/<name>" and refuses a library whose spec has none.
    std::string vendor_name;
    std::vector<Signal> input_signals; // at most one per input; missing ones unstated
    std::vector<Signal> output_signals;
    std::optional<std::string> source_hash;
    bool midi = false;

    explicit Spec(std::string name);

    Spec& input(std::string port);
    Spec& output(std::string port);
    Spec& input_as(std::string port, Signal signal);
    Spec& output_as(std::string port, Signal signal);
    Spec& param(Param knob);
    Spec& vendor(std::string maker);
    Spec& category(std::string key);

    // The kind to write: "native/<maker>/<name>" for "native/<name>" or
    // "faust/<name>" when the maker's trimmed name is not empty; otherwise the
    // name as it is.
    std::string full_name() const;

    // The spec as one line of spec JSON. Never fails.
    std::string to_json() const;
};

} // namespace kelvane_module
