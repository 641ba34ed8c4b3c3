/*
 * Maps between the sequencer's steps and places on its panel, in both directions. `step_cells`
 * goes from a step to its rectangles, while `step_at` and `level_at` turn a pointer position back
 * into a step and a level. Both directions use the same insets and heights, so a change to one has
 * to be made in the other.
 */
#include "sequencer_cells.hpp"

#include <algorithm>
#include <cmath>

namespace kelplugin::editor::canvas {

namespace {

float pitch(gui::Rect panel, float zoom) {
    return face_width(panel, zoom) / static_cast<float>(sequencer_steps);
}

} // namespace

StepCells step_cells(gui::Rect panel, float zoom, std::size_t s) {
    const float w = pitch(panel, zoom);
    // The inset of 1.5 on both sides leaves 3 between neighbours: a panel 176 wide at zoom 1 has a
    // pitch of 10 and bars 7 wide.
    const float left = face_origin(panel, zoom).x + static_cast<float>(s) * w + 1.5f * zoom;
    const float right = left + w - 3.0f * zoom;
    const float y0 = panel.min.y;
    auto band = [&](float top, float bottom) {
        return gui::Rect{{left, y0 + top * zoom}, {right, y0 + bottom * zoom}};
    };
    return {band(19.0f, 59.0f), band(62.0f, 71.0f), band(74.0f, 81.0f)};
}

std::size_t step_at(gui::Rect panel, float zoom, float x) {
    const float first = face_origin(panel, zoom).x + 1.5f * zoom;
    // From the first bar's left edge to the last one's right, cut into sixteen equal parts: 157 /
    // 16, about 9.8, for a pitch of 10.
    const float span = pitch(panel, zoom) * static_cast<float>(sequencer_steps) - 3.0f * zoom;
    const float part = span / static_cast<float>(sequencer_steps);
    const float s = std::floor((x - first) / part);
    // A panel too narrow for its bars, or a pointer that is not a number,
    // gives no usable step: the first takes it.
    if (!(part > 0.0f) || std::isnan(s))
        return 0;
    // Clamped before the cast, because converting a negative or huge float to an unsigned integer
    // is undefined.
    return static_cast<std::size_t>(std::clamp(s, 0.0f, static_cast<float>(sequencer_steps - 1)));
}

float level_at(gui::Rect panel, float zoom, float y) {
    // 59 and 40 are the bottom and height of the bar band in `step_cells`; 39 below the panel's
    // top at zoom 1 gives 0.5.
    const float v = (panel.min.y + 59.0f * zoom - y) / (40.0f * zoom);
    return std::isnan(v) ? 0.0f : std::clamp(v, 0.0f, 1.0f);
}

} // namespace kelplugin::editor::canvas
