#pragma once

// The fonts' glyphs drawn into one picture without the GUI library, so that
// drawing them takes no lock: a context bakes its fonts here, outside the
// library's lock, and then hands the finished atlas to the library in a few
// quick steps. Atlases are shared: the same faces at the same scale are drawn
// once per process while they stay in use.

#include "kelvane_ui/gui/fonts.hpp"
#include "kelvane_ui/gui/texture.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace kelvane_ui::gui {

// One glyph: its quad from the pen position on the baseline's line top, in
// pixels, its place in the atlas (0 … 1) and its advance.
struct AtlasGlyph {
    char32_t codepoint = 0;
    float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    float u0 = 0, v0 = 0, u1 = 0, v1 = 0;
    float advance = 0;
};

// One family at one size.
struct AtlasFont {
    FontFamily family = FontFamily::proportional;
    float pixels = 0;        // em size in pixels
    float height_per_em = 1; // the first face's line height per em
    float line = 0;          // line height in pixels: the library's size of the font
    float ascent = 0;        // pixels, whole, as the library rounds them
    float descent = 0;
    std::vector<AtlasGlyph> glyphs;
};

struct GlyphAtlas {
    std::size_t width = 0;
    std::size_t height = 0;
    // White, with the glyphs' coverage as alpha.
    ColorImage image;
    // Left free at these corners for the library's own marks: a 2 × 2 white
    // block and its table of anti-aliased line widths.
    std::array<int, 2> white{};
    std::array<int, 2> lines{};
    std::vector<AtlasFont> fonts;
};

// The sizes of the library's own marks, as its atlas builder asks for them.
inline constexpr std::array<int, 2> white_size{2, 2};
std::array<int, 2> lines_size();

// The atlas of the definitions at `ppp` pixels per point: every family at its
// sizes, each character of the baked ranges from the first face that has it.
std::shared_ptr<const GlyphAtlas> glyph_atlas(const FontDefinitions& defs, float ppp);

// The TrueType data of the GUI library's built-in face.
std::span<const std::uint8_t> library_face_data();

} // namespace kelvane_ui::gui
