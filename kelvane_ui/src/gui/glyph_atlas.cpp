/*
 * Turns font definitions into one shared glyph picture with the metrics and texture coordinates to
 * draw text from it. glyph_atlas reduces the definitions to a key of faces and scale and looks in
 * a small cache; on a miss draw_atlas loads the faces, measures every glyph, chooses a width,
 * packs the boxes and then rasterises them with stb_truetype. Packing must come before drawing,
 * because the positions and the final height set both the bitmap and the coordinates. The cache is
 * shared by all threads under one mutex, which is not held while drawing.
 */
#include "gui/glyph_atlas.hpp"

#include "gui/impl.hpp"

#include <stb/stb_truetype.h>

#include <algorithm>
#include <cmath>
#include <deque>
#include <iostream>
#include <mutex>
#include <numeric>
#include <optional>

namespace kelvane_ui::gui {

namespace {

// Point sizes baked per family; text at other sizes scales the nearest.
constexpr float proportional_sizes[] = {9, 11, 14, 18, 24, 32};
constexpr float monospace_sizes[] = {10, 14, 20};
// Horizontal oversampling keeps small text crisp at fractional positions.
constexpr int oversample = 2;
// An empty texel between neighbours keeps linear filtering from picking up the next glyph's edge.
constexpr int padding = 1;

struct Face {
    // Holds pointers into the font's bytes, not a copy, so those bytes must outlive the Face.
    stbtt_fontinfo info{};
    bool builtin = false;
    float height_per_em = 1;
};

std::optional<Face> face_of(const FontData& data) {
    const std::span<const std::uint8_t> bytes = data.builtin ? library_face_data() : data.bytes;
    // stb_truetype is given no length, so data shorter than the 12-byte header of a TrueType file
    // is turned away first.
    if (bytes.size() < 12)
        return std::nullopt;
    const int offset = stbtt_GetFontOffsetForIndex(bytes.data(), 0);
    if (offset < 0)
        return std::nullopt;
    Face face;
    if (stbtt_InitFont(&face.info, bytes.data(), offset) == 0)
        return std::nullopt;
    face.builtin = data.builtin;
    // The built-in face keeps a ratio of 1, so its line height equals its em size.
    if (!data.builtin) {
        int ascent = 0, descent = 0, gap = 0;
        stbtt_GetFontVMetrics(&face.info, &ascent, &descent, &gap);
        // The descent is negative, so the difference is the full height. With ascent 1900, descent
        // -500 and 2000 units per em the ratio is 2400 / 2000 = 1.2; a ratio outside 0.1 to 10
        // falls back to 1.
        const float per_em =
            stbtt_ScaleForMappingEmToPixels(&face.info, 1) * static_cast<float>(ascent - descent);
        face.height_per_em = per_em > 0.1f && per_em < 10 ? per_em : 1;
    }
    return face;
}

// The family's faces in order; the library's face when none is usable.
std::vector<Face> faces_of(const FontDefinitions& defs, FontFamily family) {
    std::vector<Face> faces;
    if (auto it = defs.families.find(family); it != defs.families.end()) {
        for (const auto& name : it->second) {
            auto data = defs.font_data.find(name);
            if (data == defs.font_data.end())
                continue;
            if (auto face = face_of(data->second)) {
                faces.push_back(*face);
            } else {
                std::cerr << "Warning: font face \"" << name
                          << "\" is not a usable TrueType font\n";
            }
        }
    }
    if (faces.empty())
        faces.push_back(*face_of(FontData::library_default()));
    return faces;
}

// A glyph waiting for its place in the atlas.
struct Pending {
    std::size_t font = 0;
    // Points into the families vector of draw_atlas, which therefore lives until the last glyph is
    // drawn.
    const Face* face = nullptr;
    int glyph = 0;
    float scale = 0;
    int box_x = 0, box_y = 0; // the bitmap's corner relative to the pen, oversampled
    int w = 0, h = 0;
    int x = 0, y = 0; // place in the atlas
};

int atlas_width(const std::vector<Pending>& glyphs) {
    double surface = 0;
    for (const Pending& p : glyphs)
        surface += double(p.w + padding) * (p.h + padding);
    // The side of a square with the glyphs' total surface. A surface of 1,000,000 gives 1000,
    // which is below 2048 × 0.7 = 1433.6 but above 1024 × 0.7 = 716.8, so the width is 1024. Too
    // narrow a guess costs height, not glyphs, as pack adds rows.
    const double side = std::sqrt(surface);
    return side >= 4096 * 0.7 ? 4096 : side >= 2048 * 0.7 ? 2048 : side >= 1024 * 0.7 ? 1024 : 512;
}

std::size_t power_of_two(std::size_t n) {
    std::size_t p = 1;
    // An exact power stays as it is, 700 becomes 1024, and 0 gives 1.
    while (p < n)
        p <<= 1;
    return p;
}

// Rows of glyphs, tallest first, after the library's marks in the top-left corner.
std::size_t pack(std::vector<Pending>& glyphs, int width, GlyphAtlas& atlas) {
    const std::array<int, 2> lines = lines_size();
    atlas.lines = {0, 0};
    atlas.white = {lines[0] + padding, 0};
    // Pointers are sorted, not the glyphs themselves: draw_atlas later pairs the glyphs with their
    // fonts' entries by order.
    std::vector<Pending*> order;
    for (Pending& p : glyphs)
        if (p.w > 0 && p.h > 0)
            order.push_back(&p);
    std::stable_sort(order.begin(), order.end(),
                     [](const Pending* a, const Pending* b) { return a->h > b->h; });
    // The first row starts right of both marks. If the line table is 65 wide, the white block sits
    // at 66 and the first glyph at 66 + 2 + 1 = 69.
    int x = atlas.white[0] + white_size[0] + padding;
    int y = 0;
    int row = std::max(lines[1], white_size[1]);
    for (Pending* p : order) {
        // The next row starts below the tallest item of this one: after a first row 64 high, y
        // becomes 65.
        if (x + p->w > width) {
            y += row + padding;
            x = 0;
            row = 0;
        }
        p->x = x;
        p->y = y;
        x += p->w + padding;
        row = std::max(row, p->h);
    }
    return static_cast<std::size_t>(y + row);
}

std::shared_ptr<GlyphAtlas> draw_atlas(const FontDefinitions& defs, float ppp) {
    auto atlas = std::make_shared<GlyphAtlas>();
    const std::uint16_t* ranges = baked_glyph_ranges();
    std::vector<Pending> glyphs;
    std::vector<std::vector<Face>> families;
    families.reserve(2);
    auto add_family = [&](FontFamily family, std::span<const float> sizes) {
        const std::vector<Face>& faces = families.emplace_back(faces_of(defs, family));
        const Face& first = faces.front();
        int ascent = 0, descent = 0, gap = 0;
        stbtt_GetFontVMetrics(&first.info, &ascent, &descent, &gap);
        for (float points : sizes) {
            AtlasFont font;
            font.family = family;
            font.pixels = std::max(1.0f, std::round(points * ppp));
            font.height_per_em = first.height_per_em;
            font.line = font.pixels * font.height_per_em;
            // The first face fills the line; the others share its em.
            const float first_scale = stbtt_ScaleForPixelHeight(&first.info, font.line);
            // One pixel is added away from the baseline before flooring: an ascent of 14.3 becomes
            // 15, and a descent of -3.2 becomes -5.
            font.ascent =
                std::floor(static_cast<float>(ascent) * first_scale + (ascent > 0 ? 1 : -1));
            font.descent =
                std::floor(static_cast<float>(descent) * first_scale + (descent > 0 ? 1 : -1));
            const std::size_t index = atlas->fonts.size();
            // The ranges are pairs of first and last character, both included, and end at a zero.
            for (const std::uint16_t* r = ranges; r[0] != 0; r += 2) {
                // The counter is wider than the 16-bit bounds, so a range ending at 0xFFFF still
                // ends.
                for (char32_t c = r[0]; c <= r[1]; ++c) {
                    for (const Face& face : faces) {
                        const int glyph = stbtt_FindGlyphIndex(&face.info, static_cast<int>(c));
                        // Glyph 0 means that the face lacks the character, so the next face is
                        // tried. A character that no face has gets no entry.
                        if (glyph == 0)
                            continue;
                        Pending p;
                        p.font = index;
                        p.face = &face;
                        p.glyph = glyph;
                        p.scale = &face == &first
                                      ? first_scale
                                      : stbtt_ScaleForMappingEmToPixels(&face.info, font.pixels);
                        int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
                        stbtt_GetGlyphBitmapBoxSubpixel(&face.info, glyph, p.scale * oversample,
                                                        p.scale, 0, 0, &x0, &y0, &x1, &y1);
                        // A blank such as a space keeps a size of 0: it takes no place in the
                        // atlas but still gets its advance.
                        if (x1 > x0 && y1 > y0) {
                            p.box_x = x0;
                            p.box_y = y0;
                            // The prefilter smears the shape over oversample columns, so it needs
                            // oversample - 1 more: a box 15 wide takes 16.
                            p.w = x1 - x0 + oversample - 1;
                            p.h = y1 - y0;
                        }
                        int advance = 0, bearing = 0;
                        stbtt_GetGlyphHMetrics(&face.info, glyph, &advance, &bearing);
                        AtlasGlyph g;
                        g.codepoint = c;
                        g.advance = static_cast<float>(advance) * p.scale;
                        font.glyphs.push_back(g);
                        glyphs.push_back(p);
                        break;
                    }
                }
            }
            atlas->fonts.push_back(std::move(font));
        }
    };
    add_family(FontFamily::proportional, proportional_sizes);
    add_family(FontFamily::monospace, monospace_sizes);

    const int width = atlas_width(glyphs);
    atlas->width = static_cast<std::size_t>(width);
    atlas->height = power_of_two(pack(glyphs, width, *atlas));
    std::vector<std::uint8_t> alpha(atlas->width * atlas->height, 0);
    const float w = static_cast<float>(atlas->width);
    const float h = static_cast<float>(atlas->height);
    // The glyphs come in font order, each font's in its own order.
    std::vector<std::size_t> next(atlas->fonts.size(), 0);
    for (const Pending& p : glyphs) {
        AtlasFont& font = atlas->fonts[p.font];
        // The counter moves on for blank glyphs too, so this must stay ahead of the skip below, or
        // later glyphs would get their neighbours' boxes.
        AtlasGlyph& g = font.glyphs[next[p.font]++];
        if (p.w == 0)
            continue;
        float sub_x = 0, sub_y = 0;
        stbtt_MakeGlyphBitmapSubpixelPrefilter(
            &p.face->info, alpha.data() + p.x + static_cast<std::size_t>(p.y) * atlas->width, p.w,
            p.h, width, p.scale * oversample, p.scale, 0, 0, oversample, 1, &sub_x, &sub_y,
            p.glyph);
        // The library's own face sits one pixel lower per 13 of its size.
        const float top =
            std::round(font.ascent) + (p.face->builtin ? std::floor(font.line / 13.0f) : 0.0f);
        // Back from oversampled columns to pixels; sub_x undoes the prefilter's shift, -0.25 at an
        // oversampling of 2. With box_x 3 and w 16 the quad runs from 1.25 to 9.25.
        g.x0 = static_cast<float>(p.box_x) / oversample + sub_x;
        g.x1 = static_cast<float>(p.box_x + p.w) / oversample + sub_x;
        // The box is measured from the baseline with y downwards, and top moves it to the line's
        // top: -10 with an ascent of 15 becomes 5.
        g.y0 = static_cast<float>(p.box_y) + sub_y + top;
        g.y1 = static_cast<float>(p.box_y + p.h) + sub_y + top;
        g.u0 = static_cast<float>(p.x) / w;
        g.v0 = static_cast<float>(p.y) / h;
        g.u1 = static_cast<float>(p.x + p.w) / w;
        g.v1 = static_cast<float>(p.y + p.h) / h;
    }
    atlas->image = ColorImage(atlas->width, atlas->height);
    // Empty texels are white as well, so filtering at a glyph's edge fades the alpha without
    // darkening the colour.
    for (std::size_t i = 0; i < alpha.size(); ++i)
        atlas->image.pixels[i] = {255, 255, 255, alpha[i]};
    return atlas;
}

// What makes two definitions draw the same atlas: each family's faces.
struct FaceKey {
    // Faces compare by the address and size of their bytes, not by content, so equal bytes at
    // another address count as a different face.
    const std::uint8_t* data = nullptr;
    std::size_t size = 0;
    bool builtin = false;
    bool operator==(const FaceKey&) const = default;
};

struct Cached {
    std::array<std::vector<FaceKey>, 2> faces;
    float ppp = 0;
    std::vector<FontData> kept; // keeps owned bytes, and so the keys, valid
    std::shared_ptr<const GlyphAtlas> atlas;
};

Cached key_of(const FontDefinitions& defs, float ppp) {
    Cached key;
    key.ppp = ppp;
    for (FontFamily family : {FontFamily::proportional, FontFamily::monospace}) {
        auto it = defs.families.find(family);
        if (it == defs.families.end())
            continue;
        for (const auto& name : it->second) {
            auto data = defs.font_data.find(name);
            // Skipped as in faces_of, so a name without data gives the same key as no name at all.
            if (data == defs.font_data.end())
                continue;
            key.faces[static_cast<std::size_t>(family)].push_back(
                {data->second.bytes.data(), data->second.bytes.size(), data->second.builtin});
            key.kept.push_back(data->second);
        }
    }
    return key;
}

} // namespace

// The table has a row for each line width from 0 to the maximum, hence + 1, and an empty column at
// either end, hence + 2.
std::array<int, 2> lines_size() {
    return {IM_DRAWLIST_TEX_LINES_WIDTH_MAX + 2, IM_DRAWLIST_TEX_LINES_WIDTH_MAX + 1};
}

std::shared_ptr<const GlyphAtlas> glyph_atlas(const FontDefinitions& defs, float ppp) {
    // A few atlases stay: one per window scale and the off-screen pictures'.
    constexpr std::size_t kept = 4;
    static std::mutex lock;
    static std::deque<Cached> cache;
    Cached key = key_of(defs, ppp);
    {
        std::lock_guard hold(lock);
        for (auto it = cache.begin(); it != cache.end(); ++it) {
            // The scale must match exactly; a slightly different one gets an atlas of its own.
            if (it->faces == key.faces && it->ppp == ppp) {
                // Moved out before the erase, then put in front, so the deque runs from the latest
                // used to the longest unused. The iterator is invalid from then on, hence the
                // return.
                Cached found = std::move(*it);
                cache.erase(it);
                cache.push_front(std::move(found));
                return cache.front().atlas;
            }
        }
    }
    // Drawn outside every lock: two threads wanting the same atlas at once
    // may both draw it.
    key.atlas = draw_atlas(defs, ppp);
    std::lock_guard hold(lock);
    cache.push_front(std::move(key));
    // Dropping an entry frees its atlas once the last caller holding it lets go.
    if (cache.size() > kept)
        cache.pop_back();
    return cache.front().atlas;
}

// Fills the cache ahead of time, so that a later glyph_atlas call with the same faces and scale
// finds its atlas drawn.
void draw_fonts(const FontDefinitions& defs, float pixels_per_point) {
    (void)glyph_atlas(defs, pixels_per_point);
}

std::span<const std::uint8_t> library_face_data() {
    static std::vector<std::uint8_t> data;
    static std::once_flag once;
    std::call_once(once, [] {
        // The library unpacks its face into an atlas's configuration.
        ImGuiScope scope(nullptr);
        ImFontAtlas atlas;
        atlas.AddFontDefault();
        const ImFontConfig& config = atlas.ConfigData[0];
        const auto* bytes = static_cast<const std::uint8_t*>(config.FontData);
        // The bytes are copied because the local atlas releases its own when it goes. The static
        // copy does not change afterwards, so spans and faces may keep pointing into it.
        data.assign(bytes, bytes + config.FontDataSize);
    });
    return data;
}

} // namespace kelvane_ui::gui
