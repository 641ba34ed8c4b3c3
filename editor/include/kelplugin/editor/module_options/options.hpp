#pragma once

// The option menu of the native module whose context menu is open. Two paths:
// - live kinds: the menu is read from the module's first engine instance, and
//   picks go to the engine's instances on the "module-menu" thread (live.hpp);
// - other kinds: a private instance (the face) fed with the module's knob
//   values and text takes the picks; once a pick is final, the difference from
//   the face as first set up becomes a text edit and knob turns.

#include "kelplugin/editor/module_options/chosen.hpp"
#include "kelplugin/editor/module_options/menu.hpp"
#include "native_host/views.hpp"
#include "rovivev/patch/records.hpp"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace kelplugin::editor::module_options {

// The rate a face runs at.
inline constexpr float face_rate = 48000.0f;

// What the face changed since the Options was made.
struct OptionChanges {
    KnobChanges params;
    std::optional<std::string> state;
    bool operator==(const OptionChanges&) const = default;
};

struct Options {
    std::vector<std::uint64_t> views; // the engine instances' views (live path only)
    std::vector<MenuEntry> entries;   // tidied, as shown
    // The face's knob values and state as first set up; never updated.
    std::vector<std::optional<float>> params;
    std::optional<std::string> state;
    std::optional<native_host::Face> face;
    std::uint32_t module = 0;

    // The options of `module` whose engine instances stand under `views` (the
    // shown voice's first). Tries the first view without waiting; when it is
    // busy, gone or not of a live kind, makes a face instead. Without either,
    // the Options offers nothing.
    static Options make(const rovivev::patch::ModuleInst& module,
                        std::span<const std::uint64_t> views);

    // Picks go to the engine's instances.
    bool live() const { return !face && !views.empty(); }

    // Hands a pick to the face and reads its menu again; nothing without one.
    void choose(std::uint32_t id, float value);
    // What the face changed since the Options was made; nothing without one.
    OptionChanges change() const;
};

// The tidied menu of a view's instance of a live kind; none when the view is
// unknown, busy, gone or not live. Never waits.
std::optional<std::vector<MenuEntry>> live_menu(std::uint64_t view);

} // namespace kelplugin::editor::module_options
