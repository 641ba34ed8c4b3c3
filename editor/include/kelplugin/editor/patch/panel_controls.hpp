#pragma once

// The controls of the fixed panels of legacy modules: knobs and sliders,
// switches, choice buttons, step buttons, shape buttons, mode selectors and
// value displays, each turning its clicks into knob turns or mode actions.

#include "kelplugin/editor/panels.hpp"
#include "kelplugin/editor/patch/action.hpp"
#include "kelplugin/editor/patch/turns.hpp"

#include "kelvane_ui/gui/context.hpp"
#include "rovivev/lights.hpp"
#include "rovivev/patch/patch.hpp"
#include "rovivev/spec/spec.hpp"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kelplugin::editor::patch {

namespace gui = kelvane_ui::gui;

// The face's name, or the index + 1 when the list is shorter.
std::string face_name(std::span<const icons::Face> faces, std::size_t index);

// The form of a value text that a display of `width` shows at `size`: the
// text, else without its first space, else "12.5m", "4.2k" or "440" for
// texts in ms, kHz or Hz (else without the space).
std::string display_form(std::string_view text, float size, float width);

// Values for the first 16 knobs of a legacy sequencer: notes around the
// middle of the current ones for the note sequencer, else 0..127.
std::vector<float> random_steps(std::uint8_t type, std::uint32_t module,
                                std::span<const float> current);

struct PanelPlace {
    gui::Vec2 origin; // the panel's top-left corner on screen
    float zoom = 1.0f;
    const rovivev::Lights* lights = nullptr;
};

void panel_controls(gui::Ui& ui, std::uint32_t module, const rovivev::spec::Spec& spec,
                    const panels::Panel& panel, const rovivev::patch::Patch& patch,
                    std::uint64_t variation, const PanelPlace& place, KnobTurns& turns,
                    std::vector<Action>& actions, bool& hover);

} // namespace kelplugin::editor::patch
