#pragma once

// Where the step sequencer's cells lie on its panel: the face paints them and
// the step editor senses the pointer over the same rectangles.

#include "kelvane_ui/gui/geometry.hpp"

#include <cstddef>

namespace kelplugin::editor::canvas {

namespace gui = kelvane_ui::gui;

inline constexpr std::size_t sequencer_steps = 16;

// The knobs of one step: its level, gate and ratchet count.
inline constexpr std::size_t step_level(std::size_t s) {
    return s;
}
inline constexpr std::size_t step_gate(std::size_t s) {
    return 16 + s;
}
inline constexpr std::size_t step_ratchet(std::size_t s) {
    return 32 + s;
}
// The knob holding the number of steps less one.
inline constexpr std::size_t steps_knob = 48;

struct StepCells {
    gui::Rect bar;
    gui::Rect gate;
    gui::Rect ratchet;
};

// The band the faces draw in: 8 in from the sides, 19 below the top.
inline gui::Vec2 face_origin(gui::Rect panel, float zoom) {
    return panel.min + gui::Vec2{8.0f, 19.0f} * zoom;
}
inline float face_width(gui::Rect panel, float zoom) {
    return panel.width() - 16.0f * zoom;
}

// Step s's cells on a panel at the zoom.
StepCells step_cells(gui::Rect panel, float zoom, std::size_t s);

// The step under a pointer at x, the pointer held to the span of the bars
// (left of the first is step 0, right of the last step 15).
std::size_t step_at(gui::Rect panel, float zoom, float x);
// The level a pointer at y draws: the bar's bottom 0, its top 1, held there.
float level_at(gui::Rect panel, float zoom, float y);

} // namespace kelplugin::editor::canvas
