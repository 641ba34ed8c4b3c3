// The pictures of own panels: toning, sizes, PNG art and the cache that makes
// each texture again only when its size settled or the look changed.

#include "kelplugin/editor/patch/pictures.hpp"
#include "kelplugin/editor/picture_limits.hpp"

#include "kelplugin/log.hpp"
#include "kelvane_ui/theme/active.hpp"
#include "rovivev/process_end.hpp"

#include <stb_image.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <system_error>
#include <thread>

namespace kelplugin::editor::patch {

namespace {

namespace theme = kelvane_ui::theme;
using theme::Role;

// Turns the art of own panels into textures and keeps them by panel key. Pictures::show drives it
// pass by pass: it collects a finished making, decides whether another size or toning is wanted,
// starts that, and returns the texture it has meanwhile. The picture is made by art_picture,
// either directly or on a detached thread that hands its result over in a shared slot under a
// lock. The last failed size and toning are remembered so that the same attempt isn't repeated
// pass after pass.
std::uint32_t big_endian(std::span<const std::uint8_t> b, std::size_t at) {
    return (std::uint32_t{b[at]} << 24) | (std::uint32_t{b[at + 1]} << 16) |
           (std::uint32_t{b[at + 2]} << 8) | std::uint32_t{b[at + 3]};
}

// The decoder turns grey, palette and 16-bit pictures into RGBA without a
// word, so the header decides before it runs.
bool acceptable_header(std::span<const std::uint8_t> b) {
    static constexpr std::uint8_t signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    // 33 bytes are the 8 of the signature and the whole first chunk: length 4, type 4, data 13,
    // checksum 4. The fixed offsets read below all lie inside them.
    if (b.size() < 33 || !std::equal(std::begin(signature), std::end(signature), b.begin()))
        return false;
    // The first chunk must be IHDR with its 13 bytes of data, or the fields read below would mean
    // something else.
    if (big_endian(b, 8) != 13 || b[12] != 'I' || b[13] != 'H' || b[14] != 'D' || b[15] != 'R')
        return false;
    const std::uint32_t w = big_endian(b, 16);
    const std::uint32_t h = big_endian(b, 20);
    const std::uint8_t depth = b[24];
    const std::uint8_t colour = b[25];
    // In PNG, colour type 2 is RGB and 6 is RGB with alpha.
    const bool rgb_or_rgba = colour == 2 || colour == 6;
    // Sizes are checked here, before the decoder has allocated anything for the pixels.
    return w >= 1 && h >= 1 && w <= max_picture_side && h <= max_picture_side && depth == 8 &&
           rgb_or_rgba && picture_fits_memory(w, h);
}

// Fills three entries from `at`, each between 0 and 1, so `at` may be at most the size of the set
// less 3.
void channel_rgb(Role role, ToneSet& t, std::size_t at) {
    const theme::Bits c = theme::bits(role);
    t[at] = theme::red_of(c) / 255.0f;
    t[at + 1] = theme::green_of(c) / 255.0f;
    t[at + 2] = theme::blue_of(c) / 255.0f;
}

} // namespace

// The order is fixed: art tone at 0, button_hover at 3, well at 6, text at 9. toning reads the
// same positions, so change both together. As the theme colours are part of the set, comparing two
// sets also shows a change of theme.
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
    // Both sides shrink by one factor, which keeps the proportions: 8192 by 2048 gives 0.5 and so
    // 4096 by 1024. The 1 in the maximum above rules out a division by zero, and a size that isn't
    // finite ends as 1 by 1.
    const float s = std::isfinite(largest) ? std::min(1.0f, 4096.0f / largest) : 0.0f;
    auto side = [s](float v) {
        const float r = std::round(v * s);
        // The comparison is false for NaN as well, so that gives 1 too.
        return r >= 1.0f ? static_cast<std::uint32_t>(std::min(r, 4096.0f)) : 1u;
    };
    return {side(a), side(b)};
}

// The header check comes first, and the length must fit the int that the decoder takes.
std::optional<gui::ColorImage> png_art(std::span<const std::uint8_t> bytes) {
    if (!acceptable_header(bytes) ||
        bytes.size() > static_cast<std::size_t>(std::numeric_limits<int>::max()))
        return std::nullopt;
    int w = 0, h = 0, channels = 0;
    // Asking for 4 channels gives RGBA for RGB input too, which the copy loop's step of 4 relies
    // on. The pointer frees the pixels on each way out.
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

std::optional<gui::ColorImage> art_picture(const own_panels::OwnPanel& own, PixelSize size,
                                           const ToneSet& tones) {
    // PNG art ignores the wanted size and the tones.
    if (own.art == own_panels::Art::png)
        return png_art(own.art_bytes);
    if (own.art != own_panels::Art::svg)
        return std::nullopt;
    const std::string_view svg(reinterpret_cast<const char*>(own.art_bytes.data()),
                               own.art_bytes.size());
    if (auto image = own_panels::drawn(svg, size.width, size.height, toning(tones)))
        return image;
    // The bounds of a drawing grow more slowly than its work when art lays
    // many layers over the panel: art that reads at the panel's own size may
    // be past them when zoomed in. It is drawn at that size instead, and
    // shown scaled.
    const PixelSize own_size = wanted_size(own.width, own.height, 1.0f, 1.0f);
    // Falling back makes sense just when it means fewer pixels: 200 by 100 is tried after 400 by
    // 200 failed, but not after 100 by 50. The products are taken in 64 bits so they can't wrap.
    if (std::uint64_t{own_size.width} * own_size.height >= std::uint64_t{size.width} * size.height)
        return std::nullopt;
    return own_panels::drawn(svg, own_size.width, own_size.height, toning(tones));
}

namespace {

using Entry = Pictures::Entry;

// Starts making the picture; with `now`, makes it before returning.
Pictures::Making make(const own_panels::OwnPanel& own, PixelSize size, const ToneSet& tones,
                      bool now) {
    auto slot = std::make_shared<Pictures::Slot>();
    Pictures::Making making{size, tones, slot};
    // No lock is needed: no other thread has the slot yet.
    if (now) {
        slot->image = art_picture(own, size, tones);
        slot->done = true;
        return making;
    }
    // Detached: the thread holds the kind record that keeps the art, and the
    // slot; a cache dropped meanwhile never waits for it.
    auto job = [slot, own = own, size, tones] {
        // Stays empty if drawing throws, which the collecting side treats as a failure.
        std::optional<gui::ColorImage> image;
        try {
            image = art_picture(own, size, tones);
        } catch (const std::exception&) {
        }
        // Taken after the drawing is finished, so show waits at most for a move, not for the
        // picture.
        std::lock_guard hold(slot->lock);
        slot->image = std::move(image);
        slot->done = true;
    };
    try {
        rovivev::process_end::start_detached(std::move(job));
    } catch (const std::system_error&) {
        // When no thread could be started, the slot is finished without an image and show records
        // a failure instead of polling for ever.
        slot->done = true;
    }
    return making;
}

// The picture made, once it is done.
std::optional<std::optional<gui::ColorImage>> collected(Pictures::Making& making) {
    std::lock_guard hold(making.slot->lock);
    // The outer optional is empty while the work goes on; an empty inner one means it finished
    // without a picture. The image is moved out, so a making is collected once and show then drops
    // it.
    if (!making.slot->done)
        return std::nullopt;
    return std::move(making.slot->image);
}

void log_failure(const own_panels::OwnPanel& own, PixelSize size) {
    const std::string kind = own.native ? std::string(own.native->kind()) : "a module";
    log_line("Warning: the panel art of " + kind + " isn't drawn at " + std::to_string(size.width) +
             " \u00d7 " + std::to_string(size.height) + " pixels");
}

} // namespace

std::optional<gui::TextureId> Pictures::show(gui::Context& ctx, const own_panels::OwnPanel& own,
                                             PixelSize wanted, const ToneSet& tones) {
    if (own.art == own_panels::Art::none)
        return std::nullopt;
    const std::uint64_t now = ctx.pass();
    Entry& e = entries[own.key];
    if (e.making) {
        if (auto image = collected(*e.making)) {
            if (*image) {
                // The first picture loads a texture; later ones are set into the same handle.
                if (!e.texture.valid())
                    e.texture =
                        ctx.load_texture("panel-" + std::to_string(own.key), std::move(**image));
                else
                    e.texture.set(std::move(**image));
                e.made = e.making->size;
                e.made_tones = e.making->tones;
            } else {
                // Once a failure is on record, further ones aren't logged, though the record moves
                // on to the newest size and toning.
                if (!e.failed)
                    log_failure(own, e.making->size);
                e.failed.emplace(e.making->size, e.making->tones);
            }
            e.making.reset();
        } else {
            // The job doesn't ask for a repaint itself, so show polls every 50 ms until it is
            // done.
            ctx.request_repaint_after(std::chrono::milliseconds(50));
        }
    }
    // PNG art is made once, at its own size.
    const bool png = own.art == own_panels::Art::png;
    const bool any = e.texture.valid();
    std::optional<std::pair<PixelSize, ToneSet>> next;
    if (!any) {
        // A PNG that failed isn't tried again at another size, since size makes no difference to
        // it.
        if (!png || !e.failed)
            next.emplace(wanted, tones);
    } else if (!png && !(e.made == wanted && e.made_tones == tones)) {
        // Each change of size restarts the wait, so zooming doesn't make a picture for every step.
        if (e.pending != wanted) {
            e.pending = wanted;
            e.pending_since = now;
        }
        // New tones are drawn straight away; a new size must hold for two passes. If it last
        // changed in pass 10, the picture is started in pass 12.
        if (e.made_tones != tones || now >= e.pending_since + 2)
            next.emplace(wanted, tones);
        else
            ctx.request_repaint();
    }
    // One making per entry at a time, and not the pair that just failed.
    if (next && next != e.failed && !e.making) {
        if (!any) {
            e.pending = wanted;
            e.pending_since = now;
        }
        e.making = make(own, next->first, next->second, at_once);
        // The making is already done, so this second call collects it. It goes no deeper: either
        // the made size and tones now match, or the attempt equals the recorded failure.
        if (at_once)
            return show(ctx, own, wanted, tones);
        ctx.request_repaint_after(std::chrono::milliseconds(50));
    }
    // While a new picture is being made, the earlier texture is still returned and shown scaled.
    if (!e.texture.valid())
        return std::nullopt;
    return e.texture.id();
}

} // namespace kelplugin::editor::patch
