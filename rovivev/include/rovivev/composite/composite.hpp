#pragma once

// A composite definition: a user-defined module made of modules, played as one
// module of kind "composite/" followed by the definition's name.

#include "rovivev/patch/records.hpp"
#include "rovivev/spec/spec.hpp"

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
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
    // Stores `s` unless a spec is there already; returns the spec held.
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
    SpecCell spec; // never written

    // "composite/" followed by the name.
    std::string kind() const;
    // Gives the definition a new name and forgets its spec.
    void rename(std::string new_name);

    // The module spec of the definition, or none when an export does not
    // resolve. Specs made are kept for the rest of the run, shared between
    // definitions of equal compact text.
    static const spec::Spec* make_spec(const CompositeDef& def);
    // True when both have the same compact JSON text.
    bool same_as(const CompositeDef& other) const;

    // The load-time migrations, nested definitions first.
    void rename_compiled();
    void retire_inputs();
    void retire_depths();

    // The JSON record (object or array form) and its writer.
    static CompositeDef read(json::Reader& in);
    void write(json::Writer& out) const;

    bool operator==(const CompositeDef&) const = default;
};

// True when `kind` begins "composite/"; the rest is the definition's name.
inline bool is_composite_kind(std::string_view kind) {
    return kind.size() >= kind_prefix.size() && kind.substr(0, kind_prefix.size()) == kind_prefix;
}

} // namespace rovivev::composite
