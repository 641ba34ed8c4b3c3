// Where the look's background picture lands in an area.

#include "kelplugin/editor/backdrop.hpp"

#include <algorithm>
#include <cmath>

namespace kelplugin::editor::backdrop {

namespace gui = kelvane_ui::gui;
namespace theme = kelvane_ui::theme;

gui::TextureOptions options_of(const theme::Background& b) {
    gui::TextureOptions o;
    o.magnification = b.smooth ? gui::TextureFilter::linear : gui::TextureFilter::nearest;
    o.minification = gui::TextureFilter::linear;
    // One wrap mode serves both axes, so repeating along either one sets it for the whole texture.
    o.wrap = b.repeat_x || b.repeat_y ? gui::TextureWrap::repeat : gui::TextureWrap::clamp;
    // A large picture shrunk to the area would shimmer as the view moves.
    o.mipmaps = true;
    return o;
}

std::optional<Placement> place(const theme::Background& b, std::array<std::size_t, 2> size,
                               gui::Rect area, gui::Vec2 scroll, float zoom, gui::Rect canvas) {
    // A side of zero counts as 1, which keeps the divisions below defined.
    const gui::Vec2 image{static_cast<float>(std::max<std::size_t>(size[0], 1)),
                          static_cast<float>(std::max<std::size_t>(size[1], 1))};
    // A fixed picture is laid out against the canvas and ignores scroll and zoom; otherwise the
    // frame moves with the scroll and grows with the zoom.
    const gui::Rect frame =
        b.fixed ? canvas : gui::Rect::from_min_size(area.min - scroll, area.size() * zoom);
    const float k = b.fixed ? 1.0f : zoom;
    const gui::Vec2 fs = frame.size();
    gui::Vec2 pictured;
    switch (b.size.kind) {
    case theme::BackgroundSize::Kind::cover:
        // For a 400 by 400 picture in an 800 by 600 frame the ratios are 2 and 1.5: cover takes 2
        // and gives 800 by 800, contain takes 1.5 and gives 600 by 600.
        pictured = image * std::max(fs.x / image.x, fs.y / image.y);
        break;
    case theme::BackgroundSize::Kind::contain:
        pictured = image * std::min(fs.x / image.x, fs.y / image.y);
        break;
    case theme::BackgroundSize::Kind::stretch:
        pictured = fs;
        break;
    case theme::BackgroundSize::Kind::scale:
        pictured = image * (b.size.factor * k);
        break;
    }
    // The anchor shares out the spare room: 200 spare at 0.5 puts 100 before the picture. When the
    // picture is larger the spare is negative, and it overhangs by the same rule.
    const gui::Vec2 corner =
        frame.min + gui::Vec2{(fs.x - pictured.x) * b.anchor_x, (fs.y - pictured.y) * b.anchor_y};
    const auto shown = b.shown({corner.x, corner.y, corner.x + pictured.x, corner.y + pictured.y},
                               {area.min.x, area.min.y, area.max.x, area.max.y});
    if (!shown)
        return std::nullopt;
    Placement p;
    p.rect = {{shown->rect.min_x, shown->rect.min_y}, {shown->rect.max_x, shown->rect.max_y}};
    p.uv = {{shown->uv.min_x, shown->uv.min_y}, {shown->uv.max_x, shown->uv.max_y}};
    const auto near = [](gui::Vec2 a, gui::Vec2 c) {
        return std::abs(a.x - c.x) <= 0.5f && std::abs(a.y - c.y) <= 0.5f;
    };
    // Corners are rounded only where the picture fills the area to within half a unit; one that
    // ends inside it keeps square corners.
    p.rounding = near(p.rect.min, area.min) && near(p.rect.max, area.max) ? 4.0f : 0.0f;
    // std::clamp lets NaN through and lround has no defined result for it, so NaN counts as
    // invisible. An opacity of 0.5 gives 127.5, rounded to 128.
    const float o = std::isnan(b.opacity) ? 0.0f : std::clamp(b.opacity, 0.0f, 1.0f);
    // White at the opacity: the picture's own colours, faded.
    const auto a = static_cast<std::uint8_t>(std::lround(o * 255.0f));
    p.tint = theme::premultiplied(255, 255, 255, a);
    return p;
}

} // namespace kelplugin::editor::backdrop
