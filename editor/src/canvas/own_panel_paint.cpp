// Own panels on the canvas: art, texts, lines, screens, lights and the title
// plate of a panel a compiled module describes.

#include "own_panel.hpp"

#include "kelvane_ui/theme/active.hpp"
#include "kelvane_ui/widgets/widgets.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>

namespace kelplugin::editor::canvas {

namespace {

namespace theme = kelvane_ui::theme;
namespace widgets = kelvane_ui::widgets;
using theme::Role;

// Below this zoom both kinds of panel leave their texts out; pictures, lines, screens and lights
// are still drawn.
constexpr float text_zoom = 0.55f;

// Turns a point in panel units into screen pixels, counted from the panel's upper left corner.
gui::Vec2 at(const OwnFace& f, float x, float y) {
    return f.panel.rect.min + gui::Vec2{x, y} * f.view.zoom;
}

// Copies the bytes in memory order, and light_glow takes the first three as its colour channels.
// The packed type must not be larger than four bytes, or the copy would run past the array.
std::array<std::uint8_t, 4> unpacked(own_panels::Packed c) {
    std::array<std::uint8_t, 4> bytes{};
    std::memcpy(bytes.data(), &c, sizeof c);
    return bytes;
}

// Rounds, then clamps, so that the cast stays in range: 254.6 gives 255, 300 gives 255 and -3
// gives 0.
std::uint8_t byte_of(float v) {
    return static_cast<std::uint8_t>(std::clamp(std::round(v), 0.0f, 255.0f));
}

// A screen needs the lights, the drawings and a live view of this module. If one is missing,
// nothing is drawn and what lies beneath stays visible.
void paint_screens(const OwnFace& f) {
    const rovivev::Lights* lights = f.view.lights;
    if (lights == nullptr || f.view.drawings == nullptr)
        return;
    const rovivev::patch::ModuleInst& m = *f.panel.module;
    if (auto view = lights->view(m.id))
        f.view.drawings->show(f.painter, m, *view, f.own, f.panel.rect.min, f.view.zoom);
}

// The dark dot comes first and the glow is laid over it, so an unlit light still shows. The radius
// is at least one pixel, which keeps small lights visible when zoomed out.
void paint_lights(const OwnFace& f) {
    for (const own_panels::Light& light : f.own.lights) {
        const gui::Rect r = on_screen(f.panel, light.rect, f.view.zoom);
        const float radius = std::max(std::min(r.width(), r.height()) / 2.0f, 1.0f);
        f.painter.circle_filled(r.center(), radius, theme::color(Role::knob_well));
        if (auto c = glow_color(light_glow(light, f.view.lights, f.panel.module->id)))
            f.painter.circle_filled(r.center(), radius, *c);
    }
}

void paint_art_labels(const OwnFace& f) {
    const float z = f.view.zoom;
    if (z < text_zoom || f.own.labels.empty())
        return;
    // The tones belong to the whole panel, so they are worked out once, before the loop; each
    // label then adds its own colour and ground.
    const own_panels::Tones tones = patch::toning(patch::tones_of(f.own));
    for (const veridu::Label& l : f.own.labels) {
        const veridu::Rgba c = tones.of(l.color, veridu::PaintContext{l.ground, false});
        auto ch = [](float v) { return byte_of(std::clamp(v, 0.0f, 1.0f) * 255.0f); };
        const Color32 color = theme::premultiplied(ch(c.r), ch(c.g), ch(c.b), ch(c.a));
        const gui::FontId font = gui::FontId::proportional(l.size * 1.25f * z);
        const gui::Vec2 size = f.ui.ctx().text_size(l.text, font);
        // The anchor says how much of the width lies left of the point, and 0.8 of the height lies
        // above it. A text of 40 by 10 with anchor 0.5 starts 20 pixels to the left and 8 up.
        const gui::Vec2 corner = at(f, l.x, l.y) - gui::Vec2{l.anchor * size.x, 0.8f * size.y};
        f.painter.text(corner, gui::Align2::left_top(), l.text, font, color);
    }
}

// Tests the bare rectangle, edges included, whatever the hovered flag says. No pointer counts as
// outside.
bool pointer_inside(const OwnFace& f) {
    const gui::Rect r = f.panel.rect;
    const auto& p = f.view.pointer;
    return p && p->x >= r.min.x && p->x <= r.max.x && p->y >= r.min.y && p->y <= r.max.y;
}

// The name is fitted to the panel's width less 22 units, so a panel 100 units wide leaves 78. The
// padded plate, not just the text, is what goes into the titles.
void title_plate(const OwnFace& f, std::vector<TitleRect>& titles) {
    const float z = f.view.zoom;
    const gui::Rect r = f.panel.rect;
    const widgets::Fitted fitted =
        widgets::fitting(f.ui, title(*f.panel.module), 10.0f * z, r.width() - 22.0f * z, 0.7f);
    const gui::FontId font = gui::FontId::proportional(fitted.size);
    const gui::Vec2 p = r.min + gui::Vec2{6.0f, 2.5f} * z;
    const gui::Vec2 size = f.ui.ctx().text_size(fitted.text, font);
    const gui::Vec2 pad = gui::Vec2{3.0f, 1.5f} * z;
    const gui::Rect plate{p - pad, p + size + pad};
    f.painter.rect_filled(plate, 2.0f, theme::color(Role::panel_border));
    f.painter.text(p, gui::Align2::left_top(), fitted.text, font, theme::color(Role::text));
    titles.push_back({f.panel.module->id, plate});
}

} // namespace

// Light numbers run on from the first, one for each colour. Red at 1 with green at 0.5 gives the
// sum 255, 127, 0 and level 1. Without lights everything is zero, which glow_color turns into no
// dot.
LightGlow light_glow(const own_panels::Light& light, const rovivev::Lights* lights,
                     std::uint32_t module) {
    LightGlow out;
    if (lights == nullptr)
        return out;
    std::array<float, 3> sum{};
    for (std::size_t j = 0; j < light.colors.size(); ++j) {
        const float raw = lights->get(module, light.first + j);
        // A value that is not finite counts as dark. Clamping alone would let a NaN through into
        // the sum and then into the cast to a byte.
        const float v = std::isfinite(raw) ? std::clamp(raw, 0.0f, 1.0f) : 0.0f;
        const auto c = unpacked(light.colors[j]);
        for (std::size_t k = 0; k < 3; ++k)
            sum[k] += c[k] * v;
        out.level = std::max(out.level, v);
    }
    for (std::size_t k = 0; k < 3; ++k)
        out.sum[k] = static_cast<std::uint8_t>(std::min(sum[k], 255.0f));
    return out;
}

std::optional<Color32> glow_color(const LightGlow& glow) {
    // Written as a negated comparison so that a NaN level also gives no dot.
    if (!(glow.level > 0.01f))
        return std::nullopt;
    // The root lifts weak lights: level 0.25 gives a factor of 0.5 and an alpha of 128. The sums
    // already carry the level, so a full channel at that level arrives as 63 and leaves as 32.
    const float b = std::sqrt(glow.level);
    return Color32{byte_of(glow.sum[0] * b), byte_of(glow.sum[1] * b), byte_of(glow.sum[2] * b),
                   byte_of(255.0f * b)};
}

// Later steps cover earlier ones: the frame runs over the picture and the lights, and the title
// plate lies on top of everything.
void paint_own_art(const OwnFace& f, std::vector<TitleRect>& titles) {
    const float z = f.view.zoom;
    const gui::Rect r = f.panel.rect;
    // Plain until the record with the art comes.
    if (f.own.art_pending)
        f.ui.ctx().request_repaint_after(std::chrono::milliseconds(50));
    if (f.view.pictures != nullptr && f.own.art != own_panels::Art::none) {
        const patch::PixelSize wanted =
            patch::wanted_size(f.own.width, f.own.height, z, f.painter.pixels_per_point());
        // The picture may not be there for this size, and then the panel's fill shows through
        // while the rest is drawn as usual.
        if (auto texture = f.view.pictures->show(f.ui.ctx(), f.own, wanted, patch::tones_of(f.own)))
            f.painter.image(*texture, {r.min, at(f, f.own.width, f.own.height)},
                            {{0.0f, 0.0f}, {1.0f, 1.0f}}, Color32{255, 255, 255, 255});
    }
    paint_art_labels(f);
    paint_screens(f);
    paint_lights(f);
    f.painter.rect_stroke(r, 3.0f, f.stroke);
    if (f.selected || f.hovered || pointer_inside(f))
        title_plate(f, titles);
}

// The screen grounds must come before the screens, or they would hide them. The grounds are drawn
// even when paint_screens has nothing to show.
void paint_own_stock(const OwnFace& f) {
    const float z = f.view.zoom;
    // Lines thin out with the zoom but stop at half a pixel, so they do not fade away.
    const float t = std::max(z, 0.5f);
    for (const own_panels::Line& l : f.own.lines)
        f.painter.line_segment(at(f, l.x1, l.y1), at(f, l.x2, l.y2), {t, theme::color(Role::ring)});
    if (z >= text_zoom)
        for (const own_panels::Text& text : f.own.texts) {
            // A size of zero or less means the standard 8.5 units, which at zoom 2 gives 17
            // pixels.
            const float size = (text.size > 0.0f ? text.size : 8.5f) * z;
            f.painter.text(at(f, text.x, text.y),
                           text.centred ? gui::Align2::center_center() : gui::Align2::left_center(),
                           text.text, gui::FontId::proportional(size), theme::color(Role::label));
        }
    for (const patch::Rect& s : f.own.screens)
        f.painter.rect_filled(on_screen(f.panel, s, z), 3.0f, theme::color(Role::well));
    paint_screens(f);
    paint_lights(f);
}

} // namespace kelplugin::editor::canvas
