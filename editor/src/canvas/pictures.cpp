// The pictures of own panels: toning, sizes, PNG art and the cache that makes
// each texture again only when its size settled or the look changed.

#include "kelplugin/editor/patch/pictures.hpp"
#include "kelplugin/editor/picture_limits.hpp"

#include "kelvane_ui/theme/active.hpp"

#include <stb_image.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <string>

namespace kelplugin::editor::patch {

namespace {

namespace theme = kelvane_ui::theme;
using theme::Role;

std::uint32_t big_endian(std::span<const std::uint8_t> b, std::size_t at) {
    return (std::uint32_t{b[at]} << 24) | (std::uint32_t{b[at + 1]} << 16) |
           (std::uint32_t{b[at + 2]} << 8) | std::uint32_t{b[at + 3]};
}

// The decoder turns grey, palette and 16-bit pictures into RGBA without a
// word, so the header decides before it runs.
bool acceptable_header(std::span<const std::uint8_t> b) {
    static constexpr std::uint8_t signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (b.size() < 33 || !std::equal(std::begin(signature), std::end(signature), b.begin()))
        return false;
    if (big_endian(b, 8) != 13 || b[12] != 'I' || b[13] != 'H' || b[14] != 'D' || b[15] != 'R')
        return false;
    const std::uint32_t w = big_endian(b, 16);
    const std::uint32_t h = big_endian(b, 20);
    const std::uint8_t depth = b[24];
    const std::uint8_t colour = b[25];
    const bool rgb_or_rgba = colour == 2 || colour == 6;
    return w >= 1 && h >= 1 && w <= max_picture_side && h <= max_picture_side && depth == 8 &&
           rgb_or_rgba && picture_fits_memory(w, h);
}

void channel_rgb(Role role, ToneSet& t, std::size_t at) {
    const theme::Bits c = theme::bits(role);
    t[at] = theme::red_of(c) / 255.0f;
    t[at + 1] = theme::green_of(c) / 255.0f;
    t[at + 2] = theme::blue_of(c) / 255.0f;
}

} // namespace

ToneSet tones_of(const own_panels::OwnPanel& own) {
    ToneSet t{};
    const std::array<float, 3> art = own.tones.value_or(std::array{0.94f, 0.94f, 0.94f});
    std::copy(art.begin(), art.end(), t.begin());
    channel_rgb(Role::button_hover, t, 3);
    channel_rgb(Role::well, t, 6);
    channel_rgb(Role::text, t, 9);
    return t;
}

own_panels::Tones toning(const ToneSet& t) {
    return {{t[0], t[1], t[2], 1.0f},
            {t[3], t[4], t[5], 1.0f},
            {t[6], t[7], t[8], 1.0f},
            {t[9], t[10], t[11], 1.0f}};
}

PixelSize wanted_size(float width, float height, float zoom, float pixels_per_point) {
    const float a = width * zoom * pixels_per_point;
    const float b = height * zoom * pixels_per_point;
    const float largest = std::max({a, b, 1.0f});
    const float s = std::isfinite(largest) ? std::min(1.0f, 4096.0f / largest) : 0.0f;
    auto side = [s](float v) {
        const float r = std::round(v * s);
        return r >= 1.0f ? static_cast<std::uint32_t>(std::min(r, 4096.0f)) : 1u;
    };
    return {side(a), side(b)};
}

std::optional<gui::ColorImage> png_art(std::span<const std::uint8_t> bytes) {
    if (!acceptable_header(bytes) ||
        bytes.size() > static_cast<std::size_t>(std::numeric_limits<int>::max()))
        return std::nullopt;
    int w = 0, h = 0, channels = 0;
    std::unique_ptr<stbi_uc, void (*)(void*)> pixels(
        stbi_load_from_memory(bytes.data(), static_cast<int>(bytes.size()), &w, &h, &channels, 4),
        stbi_image_free);
    if (!pixels || w < 1 || h < 1)
        return std::nullopt;
    gui::ColorImage image(static_cast<std::size_t>(w), static_cast<std::size_t>(h));
    const stbi_uc* p = pixels.get();
    for (auto& px : image.pixels) {
        px = {p[0], p[1], p[2], p[3]};
        p += 4;
    }
    return image;
}

std::optional<gui::TextureId> Pictures::show(gui::Context& ctx, const own_panels::OwnPanel& own,
                                             PixelSize wanted, const ToneSet& tones) {
    if (own.art == own_panels::Art::none)
        return std::nullopt;
    const std::string_view svg(reinterpret_cast<const char*>(own.art_bytes.data()),
                               own.art_bytes.size());
    auto render = [&]() -> std::optional<gui::ColorImage> {
        if (own.art == own_panels::Art::png)
            return png_art(own.art_bytes);
        return own_panels::drawn(svg, wanted.width, wanted.height, toning(tones));
    };
    const std::uint64_t now = ctx.pass();
    auto found = entries.find(own.key);
    if (found == entries.end()) {
        Entry e;
        if (auto image = render()) {
            e.texture = ctx.load_texture("panel-" + std::to_string(own.key), std::move(*image));
            e.made = e.pending = wanted;
            e.made_tones = tones;
            e.pending_since = now;
        }
        found = entries.emplace(own.key, std::move(e)).first;
    }
    Entry& e = found->second;
    if (!e.texture.valid())
        return std::nullopt;
    if (own.art == own_panels::Art::png || (e.made == wanted && e.made_tones == tones))
        return e.texture.id();
    if (e.pending != wanted) {
        e.pending = wanted;
        e.pending_since = now;
    }
    if (e.made_tones == tones && now < e.pending_since + 2) {
        ctx.request_repaint();
        return e.texture.id();
    }
    if (auto image = render()) {
        e.texture.set(std::move(*image));
        e.made = wanted;
        e.made_tones = tones;
    }
    return e.texture.id();
}

} // namespace kelplugin::editor::patch
