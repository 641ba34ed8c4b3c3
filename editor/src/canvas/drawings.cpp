// Native module screens: the drawing list's hash, when to render it again,
// the rendering into a texture, and painting it with its texts.

#include "kelplugin/editor/patch/drawings.hpp"

#include "kelplugin/text.hpp"
#include "kelvane_ui/gui/painter.hpp"
#include "kelvane_ui/theme/color.hpp"
#include "native_host/native.hpp"
#include "native_host/views.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <string>

namespace kelplugin::editor::patch {

namespace {

namespace theme = kelvane_ui::theme;
using kelvane_ui::Color32;

constexpr float max_picture_side = 2048.0f;

// Clamps before the cast, because converting a float outside the byte's range is undefined. The
// fraction is cut off, so 0.5 becomes 127.
std::uint8_t channel(float v) {
    if (!std::isfinite(v))
        return 0;
    return static_cast<std::uint8_t>(std::clamp(v * 255.0f, 0.0f, 255.0f));
}

bool blank(std::string_view text) {
    return text.find_first_not_of(" \t\r\n\f\v") == std::string_view::npos;
}

const veridu::Svg& empty_picture() {
    static const veridu::Svg svg =
        *veridu::Svg::parse(R"(<svg xmlns="http://www.w3.org/2000/svg" width="1" height="1"/>)");
    return svg;
}

// The kind's numbered pictures; one that doesn't read keeps its number as an
// empty picture.
std::vector<veridu::Svg> pictures_of(std::string_view kind) {
    std::vector<veridu::Svg> out;
    std::shared_ptr<native_host::Native> native = native_host::native(kind);
    if (!native)
        return out;
    for (native_host::Bytes bytes : native->pictures()) {
        const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
        // A failed check or parse falls through to the push of the empty picture, so later
        // pictures keep their numbers.
        if (kelplugin::text::valid_utf8(text)) {
            if (auto svg = veridu::Svg::parse(text)) {
                out.push_back(std::move(*svg));
                continue;
            }
        }
        out.push_back(empty_picture());
    }
    return out;
}

gui::ColorImage image_of(const veridu::Picture& p) {
    gui::ColorImage image(p.width, p.height);
    // Each pixel takes four bytes, and the second condition stops at a short buffer instead of
    // reading past its end.
    for (std::size_t i = 0; i < image.pixels.size() && 4 * i + 3 < p.bytes.size(); ++i)
        image.pixels[i] = {p.bytes[4 * i], p.bytes[4 * i + 1], p.bytes[4 * i + 2],
                           p.bytes[4 * i + 3]};
    return image;
}

// Text under 3 pixels, blank text and text with a non-finite size, position or angle is skipped.
void paint_text(const gui::Painter& painter, const veridu::drawing::Text& t, gui::Vec2 origin,
                float zoom) {
    const float size = t.size * zoom;
    if (!std::isfinite(size) || !std::isfinite(t.x) || !std::isfinite(t.y) ||
        !std::isfinite(t.angle) || size < 3.0f || blank(t.text))
        return;
    const Color32 color = theme::premultiplied(channel(t.color.r), channel(t.color.g),
                                               channel(t.color.b), channel(t.color.a));
    const gui::FontId font =
        t.flag0 ? gui::FontId::monospace(size) : gui::FontId::proportional(size);
    const gui::Vec2 offset = text_offset(t.alignment, painter.ctx().text_size(t.text, font));
    const gui::Vec2 anchor = origin + gui::Vec2{t.x, t.y} * zoom;
    const float c = std::cos(t.angle);
    const float s = std::sin(t.angle);
    // Turns the alignment offset by the text's angle and subtracts it from the anchor, so the text
    // rotates about its anchor and not its corner. At angle 0 this is simply anchor minus offset.
    const gui::Vec2 corner =
        anchor + gui::Vec2{-c * offset.x + s * offset.y, -s * offset.x - c * offset.y};
    // Clips a copy, so one text's clip doesn't carry over to the next.
    gui::Painter clipped = painter;
    if (t.clip)
        clipped = painter.with_clip_rect({origin + gui::Vec2{t.clip->x0, t.clip->y0} * zoom,
                                          origin + gui::Vec2{t.clip->x1, t.clip->y1} * zoom});
    clipped.text_rotated(corner, t.angle, t.text, font, color);
}

} // namespace

// An FNV-1a hash taken over whole 32-bit words rather than bytes. It uses the bit patterns, so 0
// and -0 count as different and a NaN hashes the same as long as its bits do.
std::uint64_t list_hash(std::span<const float> values) {
    std::uint64_t h = 0xcbf29ce484222325ull;
    for (float v : values) {
        h ^= std::bit_cast<std::uint32_t>(v);
        h *= 0x100000001b3ull;
    }
    return h;
}

// Grows the bounds outwards to whole units and cuts them to the panel: 3.4, -2 to 50.2, 80 on a
// panel of 100 by 60 becomes 3, 0 to 51, 60. Missing, non-finite or empty bounds give a unit
// square, so resolution never divides by zero.
Covered drawing_area(std::optional<veridu::ListClip> bounds, float panel_width,
                     float panel_height) {
    constexpr Covered none{0.0f, 0.0f, 1.0f, 1.0f};
    if (!bounds || !std::isfinite(bounds->x0) || !std::isfinite(bounds->y0) ||
        !std::isfinite(bounds->x1) || !std::isfinite(bounds->y1))
        return none;
    const float x0 = std::floor(std::max(bounds->x0, 0.0f));
    const float y0 = std::floor(std::max(bounds->y0, 0.0f));
    const float x1 = std::ceil(std::min(bounds->x1, panel_width));
    const float y1 = std::ceil(std::min(bounds->y1, panel_height));
    if (!(x1 > x0) || !(y1 > y0))
        return none;
    return {x0, y0, x1, y1};
}

// Lowers the scale until the longer side fits max_picture_side, keeping the proportions. An area
// of 512 by 128 at scale 8 is rendered at 4, as 2048 by 512, and the returned scale is the one
// really used.
Resolution resolution(const Covered& area, float scale) {
    const float w = area[2] - area[0];
    const float h = area[3] - area[1];
    const float used = std::min(scale, max_picture_side / std::max(w, h));
    auto side = [used](float v) {
        const float px = std::ceil(v * used);
        return px > 0.0f ? static_cast<std::uint32_t>(std::min(px, 8192.0f)) : 0u;
    };
    return {used, side(w), side(h)};
}

// Gives the distance from the text's top left corner to its anchor. In each direction the first
// flag that matches wins, and without a vertical flag the anchor lies 78% of the way down. Flags
// 0x12 on a text of 40 by 10 give 20, 5.
gui::Vec2 text_offset(std::uint32_t flags, gui::Vec2 size) {
    const float x = (flags & 0x2u) != 0 ? 0.5f * size.x : (flags & 0x4u) != 0 ? size.x : 0.0f;
    float y = 0.78f * size.y;
    if ((flags & 0x8u) != 0)
        y = 0.0f;
    else if ((flags & 0x10u) != 0)
        y = 0.5f * size.y;
    else if ((flags & 0x20u) != 0)
        y = size.y;
    return {x, y};
}

// Asks the view for its drawing list, renders a new picture only if something it depends on has
// changed, then paints the stored picture and texts.
void Drawings::show(const gui::Painter& painter, const rovivev::patch::ModuleInst& module,
                    std::uint64_t view, const own_panels::OwnPanel& own, gui::Vec2 origin,
                    float zoom) {
    std::optional<std::vector<float>> list = native_host::draw(view);
    // No list from a view that isn't busy means there is nothing to show, so the sketch is
    // dropped. A busy view keeps its last sketch, which is painted further down.
    if (!list && !native_host::is_busy(view)) {
        sketches.erase(module.id);
        return;
    }
    if (list) {
        const std::uint64_t hash = list_hash(*list);
        const float scale = painter.pixels_per_point() * zoom;
        const ToneSet tones = tones_of(own);
        auto found = sketches.find(module.id);
        // The tones are compared too because they are baked into the picture's pixels; the same
        // list with other tones has to be rendered again.
        if (found == sketches.end() || found->second.hash != hash || found->second.scale != scale ||
            found->second.tones != tones) {
            const veridu::Drawing drawing = veridu::Drawing::read(*list);
            // The hash has been taken and the drawing read, so the raw values are released before
            // the rendering; nothing below may use them.
            list.reset();
            const Covered area = drawing_area(drawing.bounds(), own.width, own.height);
            const Resolution res = resolution(area, scale);
            // Pictures are parsed once for each own.key and shared by the modules with that key.
            // prune leaves them alone.
            auto pictures = kind_pictures.find(own.key);
            if (pictures == kind_pictures.end())
                pictures = kind_pictures.emplace(own.key, pictures_of(module.kind)).first;
            std::vector<veridu::Field> fields;
            for (const own_panels::Fill& f : own.fields)
                fields.push_back({f.rect.left,
                                  f.rect.top,
                                  f.rect.right,
                                  f.rect.bottom,
                                  {f.color[0], f.color[1], f.color[2], f.color[3]}});
            const own_panels::Tones toned = toning(tones);
            veridu::Rendering drawn = drawing.render(
                res.width, res.height, fields, own.height, area[0], area[1], res.scale,
                pictures->second, [&toned](veridu::Rgba c, const veridu::PaintContext& context) {
                    return toned.of(c, context);
                });
            Sketch& sketch = sketches[module.id];
            gui::ColorImage image = image_of(drawn.picture);
            // A module's texture is created once and afterwards only given new pixels.
            if (!sketch.texture.valid())
                sketch.texture = painter.ctx().load_texture("drawing-" + std::to_string(module.id),
                                                            std::move(image));
            else
                sketch.texture.set(std::move(image));
            sketch.texts = std::move(drawn.texts);
            sketch.hash = hash;
            // Stores the scale asked for, not the lowered res.scale. The check above compares with
            // the former, so storing the latter would render a large drawing again in every frame.
            sketch.scale = scale;
            sketch.tones = tones;
            sketch.area = area;
        }
    }
    // Searched again because the block above may have added the sketch, or been skipped while the
    // view is busy.
    auto found = sketches.find(module.id);
    if (found == sketches.end())
        return;
    const Sketch& sketch = found->second;
    // The picture is stretched over its area at the present zoom, so a sketch rendered at another
    // scale still lands in the right place.
    if (sketch.texture.valid())
        painter.image(sketch.texture.id(),
                      {origin + gui::Vec2{sketch.area[0], sketch.area[1]} * zoom,
                       origin + gui::Vec2{sketch.area[2], sketch.area[3]} * zoom},
                      {{0.0f, 0.0f}, {1.0f, 1.0f}}, Color32{255, 255, 255, 255});
    // Texts are painted over the picture at the present zoom instead of being part of the texture.
    for (const veridu::drawing::Text& t : sketch.texts)
        paint_text(painter, t, origin, zoom);
}

// The search compares every sketch with the modules, so it is run only when there are more
// sketches than modules. Until then, the sketch of a removed module can stay.
void Drawings::prune(const rovivev::patch::Patch& patch) {
    if (sketches.size() <= patch.modules.size())
        return;
    std::erase_if(sketches, [&](const auto& entry) {
        return std::none_of(
            patch.modules.begin(), patch.modules.end(),
            [&](const rovivev::patch::ModuleInst& m) { return m.id == entry.first; });
    });
}

} // namespace kelplugin::editor::patch
