#pragma once

// The panels that compiled modules describe themselves: their art, texts,
// lines, screens and lights, painted by the panel pass.

#include "kelplugin/editor/canvas/paint.hpp"

namespace kelplugin::editor::canvas {

// One panel as the panel pass hands it over, with the frame stroke it chose.
struct OwnFace {
    gui::Ui& ui;
    const gui::Painter& painter;
    const AreaView& view;
    const PlacedPanel& panel;
    const own_panels::OwnPanel& own;
    gui::Stroke stroke;
    bool selected = false;
    bool hovered = false;
};

// A panel with art of its own, after its fill: the picture, the art's texts,
// the screens, the lights, the frame and, when wanted, a title plate, whose
// rectangle is added to the titles.
void paint_own_art(const OwnFace& face, std::vector<TitleRect>& titles);
// A panel in the stock look, over its plain body: lines, texts, screen
// grounds, screens and lights.
void paint_own_stock(const OwnFace& face);

// What one light shows: the summed colour of its lit colours and how lit it
// is (the brightest colour's level).
struct LightGlow {
    std::array<std::uint8_t, 3> sum{};
    float level = 0.0f;
    bool operator==(const LightGlow&) const = default;
};
LightGlow light_glow(const own_panels::Light& light, const rovivev::Lights* lights,
                     std::uint32_t module);
// The dot drawn over the dark one, premultiplied; none at level 0.01 or less.
std::optional<Color32> glow_color(const LightGlow& glow);

} // namespace kelplugin::editor::canvas
