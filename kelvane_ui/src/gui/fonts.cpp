#include "gui/impl.hpp"

#include <stb/stb_truetype.h>

#include <cmath>
#include <iostream>

namespace kelvane_ui::gui {

namespace {

constexpr std::uint16_t ranges[] = {
    0x0020, 0x00FF, // Basic Latin and Latin-1 Supplement
    0x0100, 0x017F, // Latin Extended-A
    0x2000, 0x206F, // General Punctuation
    0,
};

// Point sizes baked per family; text at other sizes scales the nearest.
constexpr float proportional_sizes[] = {9, 11, 14, 18, 24, 32};
constexpr float monospace_sizes[] = {10, 14, 20};

bool is_loadable(std::span<const std::uint8_t> bytes) {
    if (bytes.size() < 12)
        return false;
    int offset = stbtt_GetFontOffsetForIndex(bytes.data(), 0);
    if (offset < 0)
        return false;
    stbtt_fontinfo info;
    return stbtt_InitFont(&info, bytes.data(), offset) != 0;
}

// The face's line height (ascent to descent) per em.
float height_per_em(const FontData& face) {
    if (face.builtin)
        return 1;
    stbtt_fontinfo info;
    if (stbtt_InitFont(&info, face.bytes.data(),
                       stbtt_GetFontOffsetForIndex(face.bytes.data(), 0)) == 0)
        return 1;
    int ascent = 0;
    int descent = 0;
    int gap = 0;
    stbtt_GetFontVMetrics(&info, &ascent, &descent, &gap);
    float per_em = stbtt_ScaleForMappingEmToPixels(&info, 1) * static_cast<float>(ascent - descent);
    return per_em > 0.1f && per_em < 10 ? per_em : 1;
}

} // namespace

const std::uint16_t* baked_glyph_ranges() {
    return ranges;
}

FontData FontData::from_owned(std::vector<std::uint8_t> bytes) {
    auto owned = std::make_shared<const std::vector<std::uint8_t>>(std::move(bytes));
    return {owned, std::span<const std::uint8_t>(*owned), false};
}

FontDefinitions FontDefinitions::library_defaults() {
    FontDefinitions defs;
    defs.font_data.emplace(library_face_name, FontData::library_default());
    defs.families[FontFamily::proportional] = {library_face_name};
    defs.families[FontFamily::monospace] = {library_face_name};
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

// Bakes every family at its sizes for the pixels per point and hands the atlas
// to the texture store as texture 0.
void bake_fonts(Context::Impl& im, const FontDefinitions& defs, float ppp, TextureStore& store) {
    ImFontAtlas* atlas = ImGui::GetIO().Fonts;
    atlas->Clear();
    for (auto& b : im.baked)
        b.clear();

    auto add_family = [&](FontFamily family, std::span<const float> sizes) {
        std::vector<const FontData*> faces;
        if (auto it = defs.families.find(family); it != defs.families.end()) {
            for (const auto& name : it->second) {
                auto data = defs.font_data.find(name);
                if (data == defs.font_data.end())
                    continue;
                if (!data->second.builtin && !is_loadable(data->second.bytes)) {
                    std::cerr << "Warning: font face \"" << name
                              << "\" is not a usable TrueType font\n";
                    continue;
                }
                faces.push_back(&data->second);
            }
        }
        static const FontData fallback = FontData::library_default();
        if (faces.empty())
            faces.push_back(&fallback);
        const float ratio = height_per_em(*faces.front());
        for (float points : sizes) {
            float pixels = std::max(1.0f, std::round(points * ppp));
            float line = pixels * ratio;
            ImFont* font = nullptr;
            for (std::size_t i = 0; i < faces.size(); ++i) {
                ImFontConfig cfg;
                cfg.MergeMode = i > 0;
                cfg.SizePixels = line;
                cfg.GlyphRanges = ranges;
                cfg.OversampleH = 2;
                cfg.OversampleV = 1;
                ImFont* added = nullptr;
                if (faces[i]->builtin) {
                    added = atlas->AddFontDefault(&cfg);
                } else {
                    cfg.FontDataOwnedByAtlas = false;
                    auto bytes = faces[i]->bytes;
                    added = atlas->AddFontFromMemoryTTF(const_cast<std::uint8_t*>(bytes.data()),
                                                        static_cast<int>(bytes.size()), line, &cfg,
                                                        ranges);
                }
                if (i == 0)
                    font = added;
            }
            im.baked[static_cast<std::size_t>(family)].push_back({pixels, ratio, font});
        }
    };
    add_family(FontFamily::proportional, proportional_sizes);
    add_family(FontFamily::monospace, monospace_sizes);

    unsigned char* pixels = nullptr;
    int w = 0;
    int h = 0;
    atlas->GetTexDataAsRGBA32(&pixels, &w, &h);
    ColorImage image(static_cast<std::size_t>(w), static_cast<std::size_t>(h));
    for (std::size_t i = 0; i < image.pixels.size(); ++i) {
        image.pixels[i] = {pixels[4 * i], pixels[4 * i + 1], pixels[4 * i + 2], pixels[4 * i + 3]};
    }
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
