#pragma once

// A composite definition: a user-defined module made of modules, played as one
// module of kind "composite/" followed by the definition's name.

#include "rovivev/patch/records.hpp"
#include "rovivev/result.hpp"
#include "rovivev/spec/spec.hpp"

#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace rovivev::json {
class Reader;
class Writer;
} // namespace rovivev::json

namespace rovivev::composite {

inline constexpr std::string_view kind_prefix = "composite/";

// The category of a definition read without one.
std::string_view custom();

// An inner jack: (module id, port index).
struct Jack {
    std::uint32_t module = 0;
    std::uint64_t port = 0;
    bool operator==(const Jack&) const = default;
};

struct JackHash {
    std::size_t operator()(const Jack& j) const {
        return std::hash<std::uint64_t>()(j.port * 0x9E3779B97F4A7C15ull ^ j.module);
    }
};

// An inner jack, knob or mode selector that a definition may export.
struct Endpoint {
    enum class Kind : std::uint8_t { Input, Output, Knob, Mode };
    Kind kind = Kind::Input;
    std::uint32_t module = 0;
    std::uint64_t index = 0;
    bool operator==(const Endpoint&) const = default;
};

// An exported knob or mode selector: the `index`th knob (or selector) of
// inner module `module`.
struct Control {
    std::string name;
    std::uint32_t module = 0;
    std::uint64_t index = 0;
    bool operator==(const Control&) const = default;
};

struct Input {
    std::string name;
    std::vector<Jack> to; // the inner inputs it feeds
    bool operator==(const Input&) const = default;
};

struct Output {
    std::string name;
    Jack from;
    bool operator==(const Output&) const = default;
};

struct Spot {
    std::uint64_t index = 0;
    float x = 0.0f;
    float y = 0.0f;
    bool operator==(const Spot&) const = default;
};

struct Layout {
    float height = 0.0f;
    std::vector<Spot> params;
    std::vector<Spot> modes;
    std::vector<Spot> inputs;
    std::vector<Spot> outputs;

    // The place of the first spot with this index in one of the lists.
    static std::optional<std::pair<float, float>> at(std::span<const Spot> spots,
                                                     std::uint64_t index);
    // Moves the first spot with this index, or appends one.
    static void put(std::vector<Spot>& spots, std::uint64_t index, float x, float y);

    bool operator==(const Layout&) const = default;
};

// Holds a definition's spec once made. A copy holds what the source held at the
// time of copying; filling is safe from any thread. It takes no part in
// comparing definitions.
class SpecCell {
public:
    SpecCell() = default;
    SpecCell(const SpecCell& o) : spec_(o.get()) {}
    SpecCell& operator=(const SpecCell& o) {
        spec_.store(o.get(), std::memory_order_release);
        return *this;
    }
    const spec::Spec* get() const { return spec_.load(std::memory_order_acquire); }
    // Stores `s` unless a Spec is there already; returns whichever Spec it holds.
    const spec::Spec* fill(const spec::Spec* s) const;
    void clear() { spec_.store(nullptr, std::memory_order_release); }
    bool operator==(const SpecCell&) const { return true; }

private:
    mutable std::atomic<const spec::Spec*> spec_{nullptr};
};

struct CompositeDef {
    std::string name;
    std::string category{custom()};
    std::vector<patch::ModuleInst> modules;
    std::vector<patch::CableSpec> cables;
    std::vector<Input> inputs;
    std::vector<Output> outputs;
    std::vector<Control> params;
    std::vector<Control> modes;
    std::vector<CompositeDef> composites; // used by the inner modules only
    std::optional<Layout> panel;
    SpecCell kept; // its Spec once made; never written

    // "composite/" followed by the name.
    std::string kind() const;
    // Gives the definition a new name and forgets its spec.
    void rename(std::string new_name);
    // To be called after changing anything but the name or the panel in place:
    // forgets the kept spec, whose ports, knobs and defaults may be stale.
    void changed() { kept.clear(); }

    // The name under which the definition exports an inner item, if any.
    std::optional<std::string_view> name_of(const Endpoint& e) const;

    // The kept spec, made and kept on first use; none when an export does not
    // resolve (then nothing is kept, and the next call tries again).
    const spec::Spec* spec() const;
    // The module spec of the definition, or none when an export does not
    // resolve. Specs made are kept for the rest of the run, shared between
    // definitions of equal compact text. Leaves the kept spec alone.
    static const spec::Spec* make_spec(const CompositeDef& def);
    // True when both have the same compact JSON text.
    bool same_as(const CompositeDef& other) const;
    // The same apart from their own panels (nested panels still count).
    bool same_but_panel(const CompositeDef& other) const;

    // The load-time migrations, nested definitions first.
    void rename_compiled();
    void retire_inputs();
    void retire_depths();

    // The JSON record (object or array form) and its writer.
    static CompositeDef read(json::Reader& in);
    void write(json::Writer& out) const;

    // The indented text (two spaces a level); empty only if writing fails.
    std::string to_json() const;
    // The same object without any white space: the definition's identity.
    std::string to_compact_json() const;
    // Reads one definition object (only white space may follow) and migrates
    // it; on failure the reader's message followed by " at line L column C".
    static rovivev::Result<CompositeDef, std::string> from_json(std::string_view text);

    bool operator==(const CompositeDef&) const = default;
};

// True when `kind` begins "composite/"; the rest is the definition's name.
inline bool is_composite_kind(std::string_view kind) {
    return kind.size() >= kind_prefix.size() && kind.substr(0, kind_prefix.size()) == kind_prefix;
}

// True for a module without a legacy type whose kind begins "composite/".
inline bool is_composite(const patch::ModuleInst& m) {
    return !m.type_id && is_composite_kind(m.kind);
}

// The first definition of the list that a "composite/" kind names, or null.
const CompositeDef* find(std::span<const CompositeDef> defs, std::string_view kind);
CompositeDef* find(std::vector<CompositeDef>& defs, std::string_view kind);

// The base of instance names: the name, with "-" added when it ends in an
// ASCII digit (so instances of Osc2 are Osc2-1, Osc2-2 ...).
std::string instance_title(std::string_view name);

// The name of the file that keeps a definition in the modules folder, or none
// when the name could reach outside that folder or is no file name: empty,
// "." or "..", or holding / \ : * ? " < > | or a control character.
std::optional<std::string> file_name(std::string_view name);

} // namespace rovivev::composite
