#pragma once

// The play view's parts that can be looked at alone: the macro knob menu's
// rows and results, the variation the menu works on and the voices stepper.

#include "kelplugin/editor/patch/action.hpp"
#include "kelvane_ui/gui/context.hpp"
#include "rovivev/patch/patch.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace kelplugin::editor::patch {

// One module knob that a macro moves, as its menu lists it.
struct MacroTarget {
    std::string name; // "{module} · {knob}"
    std::string from; // the knob's value
    std::string to;   // the value a full turn of the macro reaches
    std::uint64_t knob = 0;
    std::uint32_t module = 0;
    float range = 0;
    float span = 0;
    bool operator==(const MacroTarget&) const = default;
};

// The knobs macro k moves in variation vi, leaving out vanished modules and knobs.
std::vector<MacroTarget> macro_targets(const rovivev::patch::Patch& patch, std::uint64_t vi,
                                       std::uint8_t k);

} // namespace kelplugin::editor::patch

namespace kelplugin::editor::play {

namespace gui = kelvane_ui::gui;

// What a macro knob's menu chose: an edit of the patch view (a macro name, a
// morph range, a removed morph, MIDI learn or forget), or the switch to the
// patch view's range mode for a macro.
struct SetRanges {
    std::uint8_t macro = 0;
};
using MenuResult = std::variant<patch::Action, SetRanges>;

// The variation the menu works on: "Variation" − 1, or the active one when
// the patch has no such variation.
std::uint64_t menu_variation(double variation_param, const rovivev::patch::Patch& patch);

// The name a typed text gives macro k: empty for its own default name.
std::string typed_name(std::string_view text, std::uint8_t k);

// The menu body of macro k; a choice is written to `chosen`.
void macro_menu(gui::Ui& menu, std::uint8_t k, const std::string& shown,
                const std::optional<rovivev::patch::Patch>& patch, double variation_param,
                std::optional<MenuResult>& chosen);

// The voices stepper's 33 entries: Mono, Legato, then Poly with 2 to 32 voices.
std::size_t voice_index(const rovivev::patch::Patch& patch);
patch::Action::VoiceSettings voice_entry(std::size_t index, const rovivev::patch::Patch& patch);

// The pulsing ring around macro k's cell while MIDI learn waits for it.
void macro_learning_ring(gui::Ui& ui, gui::Rect cell, std::uint8_t k);

// "1 variation", "{} variations".
std::string variations_text(std::size_t count);

} // namespace kelplugin::editor::play
