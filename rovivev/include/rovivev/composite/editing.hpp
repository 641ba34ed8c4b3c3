#pragma once

// The records and helpers of the editing operations on composites: making a
// definition of selected modules (Patch::define_named), grouping them into one
// module (Patch::group) and taking a composite apart (Patch::take_apart).

#include "rovivev/composite/composite.hpp"
#include "rovivev/patch/records.hpp"
#include "rovivev/spec/spec.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace rovivev::composite {

// One item the user chose to show on a new module; a name that is absent or
// blank is made up.
struct Pick {
    Endpoint endpoint;
    std::optional<std::string> name;
};

// One exported item while names are made distinct.
struct NameEntry {
    std::string name;
    std::string title; // the title of its (first) module
    bool user_named = false;
};

// The final names of the entries, same length and order: clashes among
// made-up names are resolved by the module title in front, then by " 2", " 3"
// ...; names the user typed never change.
std::vector<std::string> unique(const std::vector<NameEntry>& entries);

// Pads a module's knob and mode values with its kind's defaults; never
// shortens; nothing happens without a spec.
void fill(patch::ModuleInst& module, const spec::Spec* spec);

// The edge of a selection of modules: inner jacks and knobs that something
// outside reaches.
struct Boundary {
    std::vector<Jack> inputs;  // (module, input) a cable from outside reaches
    std::vector<Jack> outputs; // (module, output) whose signal leaves
    std::vector<Jack> knobs;   // (module, knob) moved from outside

    // Mode selectors are never on the boundary.
    bool contains(const Endpoint& e) const;
};

// The messages with which grouping refuses.
inline constexpr std::string_view no_modules = "no modules to make a module of";
inline constexpr std::string_view mixed_areas = "a module is made of modules of one area";
inline constexpr std::string_view jack_hidden = "every jack a cable reaches from outside must show";
inline constexpr std::string_view knob_hidden =
    "every knob a morph, knob or controller moves must show";
inline constexpr std::string_view nests_too_deep =
    "composites would nest too deep to be kept in a patch file";

} // namespace rovivev::composite
