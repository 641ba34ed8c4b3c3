#pragma once

// The context menus of knobs and input jacks: a knob's value, the cables into
// it with their amounts, its macros with their ranges, and MIDI learn. Every
// choice becomes an action of the frame.

#include "kelplugin/editor/patch/action.hpp"

#include "kelvane_ui/gui/context.hpp"
#include "rovivev/patch/patch.hpp"
#include "rovivev/spec/spec.hpp"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kelplugin::editor::patch {

namespace gui = kelvane_ui::gui;

// How a cable's far end reads seen from `module`: "LFO Out", "Filter Cutoff
// knob"; "?" when the far module is gone.
std::string cable_name(const rovivev::patch::Patch& patch, const rovivev::patch::CableSpec& cable,
                       std::uint32_t module);

// The amount as its number field shows it: "+100 %".
std::string amount_text(float amount);
// A typed amount: white space, then trailing "%" signs and white space again
// taken off, the rest read as a percentage. None for anything that is not a
// finite number.
std::optional<float> read_amount(std::string_view text);

// The end that cables go into: a knob or an input jack of a module.
struct CableTarget {
    std::uint32_t module = 0;
    bool knob = false;
    std::uint64_t index = 0;
};

// The cables into the target, each with its source, amount slider and a
// remove button; nothing when no cable ends there. True while the pointer is
// on one of its sliders or amount fields, or a field is being typed in.
bool cables_into_menu(gui::Ui& menu, const rovivev::patch::Patch& patch, const CableTarget& target,
                      std::vector<Action>& actions);

// The macros (0..15) that do not move the knob yet, in order.
std::vector<std::uint8_t> free_macros(std::span<const rovivev::patch::KnobSpan> morphs);

// The knob's context menu, opened by a right-click on its response.
void macro_menu(const gui::Response& knob, std::uint32_t module, std::uint64_t index,
                const rovivev::spec::ParamSpec& param, const rovivev::patch::Patch& patch,
                std::uint64_t variation, std::vector<Action>& actions);

} // namespace kelplugin::editor::patch
