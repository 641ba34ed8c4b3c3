#pragma once

// The knob of a module panel: the generic rotary (or vertical slider) widget,
// its binding to one parameter of a placed module, its rings and the pulsing
// MIDI-learn ring.

#include "kelplugin/editor/patch/action.hpp"
#include "kelplugin/editor/patch/turns.hpp"

#include "kelvane_ui/gui/context.hpp"
#include "rovivev/lights.hpp"
#include "rovivev/patch/patch.hpp"
#include "rovivev/spec/spec.hpp"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kelplugin::editor::patch {

namespace gui = kelvane_ui::gui;

// Drag lengths in points for the whole range.
inline constexpr float knob_drag_points = 150.0f;
inline constexpr float knob_fine_points = 900.0f;

// A parameter's value as a knob position 0..1 and back (whole numbers unless
// the knob value is the real value and not stepped).
float knob_position(const rovivev::spec::ParamSpec& param, float value);
float knob_value(const rovivev::spec::ParamSpec& param, float position);
// The number of wheel steps over the whole range.
float knob_steps(const rovivev::spec::ParamSpec& param);

struct KnobLook {
    float zoom = 1.0f;
    bool slider = false; // a vertical slider instead of a rotary knob
};

struct KnobMoved {
    bool changed = false;
    float position = 0.0f;
    gui::Response response;
};

// The generic widget. `value_text` gives the text of a position.
KnobMoved knob_widget(gui::Ui& ui, gui::Rect rect, gui::Id id, float position,
                      float default_position, float steps, const KnobLook& look, bool& hover,
                      std::string_view name, const std::function<std::string(float)>& value_text,
                      std::optional<float> range_mark, std::optional<float> live);

// An arc at a radius from `start` to `end` (radians, clockwise on screen).
void arc(const gui::Painter& painter, kelvane_ui::Color32 color, gui::Vec2 center, float radius,
         float start, float end, float width);

// The editor frame keeps the MIDI-learn target here every frame.
void set_learn_target(gui::Context& ctx, std::optional<rovivev::patch::ParamRef> target);
std::optional<rovivev::patch::ParamRef> learn_target(gui::Context& ctx);
// A pulsing ring around the rectangle while `target` waits for MIDI learn.
void learning_ring(gui::Ui& ui, gui::Rect rect, const rovivev::patch::ParamRef& target);

// What the knob of one parameter of one module needs beyond its rectangle.
struct KnobBinding {
    std::uint32_t module = 0;
    std::uint64_t index = 0;
    const rovivev::spec::ParamSpec* param = nullptr;
    const rovivev::patch::Patch* patch = nullptr;
    std::uint64_t variation = 0;
    KnobLook look;
    const rovivev::Lights* lights = nullptr;
    // The macro knob whose range this knob edits, in the macro-range mode.
    std::optional<std::uint8_t> macro_range;
};

// The id a parameter's knob is kept under.
gui::Id knob_id(std::uint32_t module, std::uint64_t index);

gui::Response param_knob(gui::Ui& ui, gui::Rect rect, const KnobBinding& knob, KnobTurns& turns,
                         std::vector<Action>& actions, bool& hover);

} // namespace kelplugin::editor::patch
