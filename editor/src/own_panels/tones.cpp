// Re-toning the colours of own panel art into the current look.

#include "kelplugin/editor/own_panels.hpp"

#include <algorithm>
#include <cmath>

namespace kelplugin::editor::own_panels {

namespace {

using veridu::Rgba;

float hi(Rgba c) {
    return std::max({c.r, c.g, c.b});
}
float lo(Rgba c) {
    return std::min({c.r, c.g, c.b});
}
float lightness(Rgba c) {
    return (hi(c) + lo(c)) / 2;
}
// White for a dark colour, black for a light one.
float far_end(float l) {
    return l < 0.5f ? 1.0f : 0.0f;
}

// a + t (b − a) per channel, clamped to 0..1; the alpha is a's.
Rgba toward(Rgba a, Rgba b, float t) {
    auto ch = [&](float x, float y) { return std::clamp(x + t * (y - x), 0.0f, 1.0f); };
    return {ch(a.r, b.r), ch(a.g, b.g), ch(a.b, b.b), a.a};
}

// How far a colour departs from a reference, towards the reference's far end.
float departure(Rgba x, Rgba ref) {
    const float l = lightness(ref);
    return (lightness(x) - l) / (far_end(l) - l);
}

float step(float w) {
    return std::min(std::max(std::clamp(w, -0.15f, 1.0f), 0.0f) * 1.25f, 1.0f);
}

} // namespace

Rgba hued(Rgba s, Rgba t) {
    const float mx = hi(s), mn = lo(s), c = mx - mn;
    const float lt = lightness(t);
    Rgba n{lt, lt, lt, t.a};
    if (c > 0.000001f) {
        const float sat = std::min(c / std::max(1 - std::fabs(mx + mn - 1), 0.000001f), 1.0f);
        const float c2 = (1 - std::fabs(2 * lt - 1)) * sat;
        auto ch = [&](float v) { return (lt - c2 / 2) + c2 * (v - mn) / c; };
        n = {ch(s.r), ch(s.g), ch(s.b), t.a};
    }
    return toward(t, n, std::clamp(c / 0.3f, 0.0f, 1.0f));
}

Rgba Tones::of(Rgba x, const veridu::PaintContext& context) const {
    Rgba tone;
    if (context.recorded) {
        tone = toward(panel, far, step(departure(x, art_ground)));
    } else {
        const Rgba g = context.ground.value_or(art_ground);
        const Rgba h = hued(g, toward(panel, far, step(departure(g, art_ground))));
        const bool panel_lighter = lightness(panel) > lightness(ink);
        const bool dark = lightness(h) < 0.5f;
        const Rgba k = dark == panel_lighter ? panel : ink;
        float w = departure(x, g);
        w = w > 1 ? 1 : std::max(w, -0.15f);
        tone = toward(h, k, w);
    }
    Rgba out = hued(x, tone);
    out.a = x.a;
    return out;
}

std::optional<kelvane_ui::gui::ColorImage> drawn(std::string_view svg, std::uint32_t width,
                                                 std::uint32_t height, const Tones& tones) {
    auto picture = veridu::render_sized(
        svg, width, height,
        [&tones](Rgba c, const veridu::PaintContext& context) { return tones.of(c, context); });
    if (!picture)
        return std::nullopt;
    const veridu::Picture& p = *picture;
    // Straight alpha, as textures take their pixels.
    kelvane_ui::gui::ColorImage image(p.width, p.height);
    for (std::size_t i = 0; i < image.pixels.size() && 4 * i + 3 < p.bytes.size(); ++i)
        image.pixels[i] = {p.bytes[4 * i], p.bytes[4 * i + 1], p.bytes[4 * i + 2],
                           p.bytes[4 * i + 3]};
    return image;
}

} // namespace kelplugin::editor::own_panels
