#include "gui/glyph_atlas.hpp"
#include "gui/impl.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace kelvane_ui::embedded {
extern const unsigned char dejavu_sans[];
extern const std::size_t dejavu_sans_size;
} // namespace kelvane_ui::embedded

namespace kelvane_ui::gui {

namespace {

constexpr std::uint16_t ranges[] = {
    0x0020, 0x017F, // Basic Latin, Latin-1 Supplement and Latin Extended-A
    0x2000, 0x206F, // General Punctuation
    0x20A0, 0x20BF, // Currency Symbols
    0x2190, 0x2199, // arrows
    0x2212, 0x2212, // minus sign
    0x2605, 0x2606, // black and white star
    0xFFFD, 0xFFFD, // replacement character, drawn for any character the faces lack
    0,
};

// The replacement character is the fonts' fallback. Under its own code point
// it would stretch the library's lookup table of every font to U+FFFD (64 Ki
// entries each, built while the library is locked); it is filed under DEL,
// which no face draws, and made the fallback by hand.
constexpr char32_t replacement = 0xFFFD;
constexpr ImWchar replacement_slot = 0x7F;

void make_fallback(ImFont& font) {
    const ImFontGlyph* glyph = font.FindGlyphNoFallback(replacement_slot);
    if (glyph == nullptr)
        return;
    font.FallbackChar = replacement_slot;
    font.FallbackGlyph = glyph;
    font.FallbackAdvanceX = glyph->AdvanceX;
    for (int i = 0; i < font.IndexLookup.Size; ++i)
        if (font.IndexLookup[i] == static_cast<ImWchar>(-1))
            font.IndexAdvanceX[i] = glyph->AdvanceX;
}

} // namespace

const std::uint16_t* baked_glyph_ranges() {
    return ranges;
}

std::span<const std::uint8_t> dejavu_sans() {
    return {embedded::dejavu_sans, embedded::dejavu_sans_size};
}

FontData FontData::from_owned(std::vector<std::uint8_t> bytes) {
    auto owned = std::make_shared<const std::vector<std::uint8_t>>(std::move(bytes));
    return {owned, std::span<const std::uint8_t>(*owned), false};
}

FontDefinitions FontDefinitions::library_defaults() {
    FontDefinitions defs;
    defs.font_data.emplace(library_face_name, FontData::library_default());
    defs.font_data.emplace(symbols_face_name, FontData::from_static(dejavu_sans()));
    defs.families[FontFamily::proportional] = {library_face_name, symbols_face_name};
    defs.families[FontFamily::monospace] = {library_face_name, symbols_face_name};
    return defs;
}

const BakedFont* Context::Impl::nearest(FontFamily family, float points) const {
    const auto& list = baked[static_cast<std::size_t>(family)];
    if (list.empty())
        return nullptr;
    float want = std::log(std::max(points * baked_ppp, 0.01f));
    const BakedFont* best = &list.front();
    for (const auto& b : list) {
        if (std::abs(std::log(b.pixels) - want) <= std::abs(std::log(best->pixels) - want))
            best = &b;
    }
    return best;
}

FontScope::FontScope(Context::Impl& im, FontId font) {
    const BakedFont* f = im.nearest(font.family, font.size);
    if (f == nullptr || f->font == nullptr || !(font.size > 0) || !std::isfinite(font.size))
        return;
    // The library sizes the font when it is pushed, by its scale.
    const float kept = f->font->Scale;
    f->font->Scale = font.size * im.baked_ppp / f->pixels;
    ImGui::PushFont(f->font);
    f->font->Scale = kept;
    pushed_ = true;
}

FontScope::~FontScope() {
    if (pushed_)
        ImGui::PopFont();
}

// Hands an atlas drawn beforehand to the library, under its lock: the fonts
// and their glyphs, the library's own marks in the room the atlas left for
// them, and the picture (a copy of the atlas's, made before the lock) as
// texture 0.
void install_atlas(Context::Impl& im, const GlyphAtlas& drawn, ColorImage image, float ppp,
                   TextureStore& store) {
    ImFontAtlas* atlas = ImGui::GetIO().Fonts;
    atlas->Clear();
    for (auto& b : im.baked)
        b.clear();
    atlas->Flags |= ImFontAtlasFlags_NoMouseCursors;
    atlas->ConfigData.reserve(static_cast<int>(drawn.fonts.size()));
    for (const AtlasFont& f : drawn.fonts) {
        ImFontConfig config;
        config.FontDataOwnedByAtlas = false;
        config.SizePixels = f.line;
        config.DstFont = IM_NEW(ImFont);
        atlas->Fonts.push_back(config.DstFont);
        atlas->ConfigData.push_back(config);
    }
    ImFontAtlasBuildInit(atlas);
    ImFontAtlasCustomRect* white = atlas->GetCustomRectByIndex(atlas->PackIdMouseCursors);
    white->X = static_cast<unsigned short>(drawn.white[0]);
    white->Y = static_cast<unsigned short>(drawn.white[1]);
    if (atlas->PackIdLines >= 0) {
        ImFontAtlasCustomRect* lines = atlas->GetCustomRectByIndex(atlas->PackIdLines);
        lines->X = static_cast<unsigned short>(drawn.lines[0]);
        lines->Y = static_cast<unsigned short>(drawn.lines[1]);
    }
    atlas->TexWidth = static_cast<int>(drawn.width);
    atlas->TexHeight = static_cast<int>(drawn.height);
    atlas->TexUvScale =
        ImVec2(1.0f / static_cast<float>(drawn.width), 1.0f / static_cast<float>(drawn.height));
    // The marks are drawn into the library's own picture and copied out; they
    // lie in its top rows, so only those rows are made (this runs under the
    // library's lock).
    const std::size_t rows = std::min<std::size_t>(
        drawn.height, static_cast<std::size_t>(std::max(drawn.white[1] + white_size[1],
                                                        drawn.lines[1] + lines_size()[1])));
    atlas->TexPixelsAlpha8 = static_cast<unsigned char*>(IM_ALLOC(drawn.width * rows));
    std::memset(atlas->TexPixelsAlpha8, 0, drawn.width * rows);
    for (std::size_t i = 0; i < drawn.fonts.size(); ++i) {
        const AtlasFont& f = drawn.fonts[i];
        ImFontConfig* config = &atlas->ConfigData[static_cast<int>(i)];
        ImFont* font = config->DstFont;
        ImFontAtlasBuildSetupFont(atlas, font, config, f.ascent, f.descent);
        for (const AtlasGlyph& g : f.glyphs) {
            if (g.codepoint == replacement_slot)
                continue;
            const ImWchar code =
                g.codepoint == replacement ? replacement_slot : static_cast<ImWchar>(g.codepoint);
            font->AddGlyph(config, code, g.x0, g.y0, g.x1, g.y1, g.u0, g.v0, g.u1, g.v1, g.advance);
        }
        im.baked[static_cast<std::size_t>(f.family)].push_back({f.pixels, f.height_per_em, font});
    }
    ImFontAtlasBuildFinish(atlas);
    for (ImFont* font : atlas->Fonts)
        make_fallback(*font);
    atlas->TexReady = true;
    auto copy_out = [&](std::array<int, 2> at, std::array<int, 2> size) {
        for (int y = at[1]; y < at[1] + size[1]; ++y)
            for (int x = at[0]; x < at[0] + size[0]; ++x) {
                const std::size_t i =
                    static_cast<std::size_t>(y) * drawn.width + static_cast<std::size_t>(x);
                image.pixels[i][3] = atlas->TexPixelsAlpha8[i];
            }
    };
    copy_out(drawn.white, white_size);
    if (atlas->PackIdLines >= 0)
        copy_out(drawn.lines, lines_size());
    atlas->ClearTexData();
    atlas->SetTexID(
        reinterpret_cast<ImTextureID>(static_cast<std::uintptr_t>(TextureId::font_atlas().value)));
    store.set_font_atlas(std::move(image));

    im.baked_ppp = ppp;
    im.fonts_dirty = false;
    ImGui::GetIO().FontDefault = im.nearest(FontFamily::proportional, 14)->font;
    ImGui::GetIO().FontGlobalScale = 1.0f / ppp;
}

} // namespace kelvane_ui::gui
