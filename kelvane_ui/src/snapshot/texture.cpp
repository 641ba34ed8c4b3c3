/*
 * Keeps a copy of a texture's texels and computes filtered samples from it. Whole images build the
 * texture from scratch, while patches are written into the existing texels, and either way the
 * chain of smaller levels is made again from the base texels when there is one. Both ways of
 * sampling end in the same bilinear helper, which works in texel positions where a whole number is
 * the centre of a texel. A fractional level blends the samples of the two levels around it.
 */
#include "kelvane_ui/snapshot/snapshot.hpp"

#include <algorithm>
#include <cmath>

namespace kelvane_ui::snapshot {

namespace {

using Texel = Texture::Texel;

// The row-major indexing below relies on this: a 4 × 3 image must carry exactly 12 texels.
bool well_formed(const gui::ColorImage& image) {
    return image.pixels.size() == image.width * image.height;
}

// Maps an index on either side of the texture into 0 to size - 1. The size must be at least 1.
long wrap_index(long i, long size, gui::TextureWrap wrap) {
    switch (wrap) {
    case gui::TextureWrap::repeat: {
        long m = i % size;
        // A C++ remainder takes the sign of its dividend: with size 4, index -1 leaves -1, which
        // moves to 3.
        return m < 0 ? m + size : m;
    }
    case gui::TextureWrap::mirrored: {
        long m = i % (2 * size);
        if (m < 0)
            m += 2 * size;
        // The pattern repeats every 2 × size texels, its second half running backwards. With size
        // 4, index 5 gives 2, and index -1 becomes 7 and gives 0.
        return m < size ? m : 2 * size - 1 - m;
    }
    case gui::TextureWrap::clamp:
    default:
        return std::clamp(i, 0L, size - 1);
    }
}

// The bilinear sample of w × h texels at texel position (s, t).
Rgba bilinear(const std::vector<Texel>& pixels, std::size_t width, std::size_t height,
              gui::TextureWrap wrap, double s, double t) {
    // Far outside every texture; keeps the index conversions defined.
    constexpr double limit = 1 << 24;
    s = std::clamp(s, -limit, limit);
    t = std::clamp(t, -limit, limit);
    // Rounding down, not towards zero, keeps the fraction in range for negative positions: s =
    // -0.25 gives texel -1 and fraction 0.75.
    const double fi = std::floor(s);
    const double fj = std::floor(t);
    const float fs = static_cast<float>(s - fi);
    const float ft = static_cast<float>(t - fj);
    const long w = static_cast<long>(width);
    const long h = static_cast<long>(height);
    const long i0 = wrap_index(static_cast<long>(fi), w, wrap);
    const long i1 = wrap_index(static_cast<long>(fi) + 1, w, wrap);
    const long j0 = wrap_index(static_cast<long>(fj), h, wrap);
    const long j1 = wrap_index(static_cast<long>(fj) + 1, h, wrap);
    const Texel& a = pixels[static_cast<std::size_t>(j0 * w + i0)];
    const Texel& b = pixels[static_cast<std::size_t>(j0 * w + i1)];
    const Texel& c = pixels[static_cast<std::size_t>(j1 * w + i0)];
    const Texel& d = pixels[static_cast<std::size_t>(j1 * w + i1)];
    Rgba out;
    for (int k = 0; k < 4; ++k) {
        const float top = a[k] + (b[k] - a[k]) * fs;
        const float bottom = c[k] + (d[k] - c[k]) * fs;
        // The row blends along s are blended along t, then scaled from 0–255 to 0–1.
        out[k] = (top + (bottom - top) * ft) / 255.0f;
    }
    return out;
}

// Each level half the one before, down to one texel: box means of the 2 × 2
// (or, at an odd edge, fewer) texels under each.
std::vector<Texture::Level> mipmaps_of(const std::vector<Texel>& pixels, std::size_t width,
                                       std::size_t height) {
    std::vector<Texture::Level> levels;
    const std::vector<Texel>* above = &pixels;
    std::size_t w = width, h = height;
    while (w > 1 || h > 1) {
        Texture::Level next;
        // Halving rounds down but stops at 1, so a 5 × 1 image goes to 2 × 1 and then 1 × 1.
        next.width = std::max<std::size_t>(w / 2, 1);
        next.height = std::max<std::size_t>(h / 2, 1);
        next.pixels.resize(next.width * next.height);
        for (std::size_t y = 0; y < next.height; ++y)
            for (std::size_t x = 0; x < next.width; ++x) {
                std::array<unsigned, 4> sum{};
                unsigned n = 0;
                for (std::size_t dy = 0; dy < 2 && 2 * y + dy < h; ++dy)
                    for (std::size_t dx = 0; dx < 2 && 2 * x + dx < w; ++dx) {
                        const Texel& t = (*above)[(2 * y + dy) * w + 2 * x + dx];
                        for (int c = 0; c < 4; ++c)
                            sum[c] += t[c];
                        ++n;
                    }
                // Adding n / 2 rounds to nearest: a sum of 10 over four texels gives 12 / 4 = 3.
                for (int c = 0; c < 4; ++c)
                    next.pixels[y * next.width + x][c] =
                        static_cast<std::uint8_t>((sum[c] + n / 2) / n);
            }
        levels.push_back(std::move(next));
        // Set again after each push_back, since growing the vector moves its levels and would
        // leave an older pointer dangling.
        above = &levels.back().pixels;
        w = levels.back().width;
        h = levels.back().height;
    }
    return levels;
}

} // namespace

Texture Texture::from_delta(const gui::ImageDelta& delta) {
    Texture t;
    t.wrap = delta.options.wrap;
    // A malformed image returns early with just the wrap mode set.
    if (!well_formed(delta.image))
        return t;
    t.width = delta.image.width;
    t.height = delta.image.height;
    t.pixels = delta.image.pixels;
    if (delta.options.mipmaps)
        t.mipmaps = mipmaps_of(t.pixels, t.width, t.height);
    return t;
}

void Texture::apply(const gui::ImageDelta& delta) {
    if (delta.is_whole()) {
        *this = from_delta(delta);
        return;
    }
    // A malformed patch leaves the texture as it was, whereas a malformed whole image has already
    // replaced it above.
    if (!well_formed(delta.image))
        return;
    const auto [x, y] = *delta.pos;
    for (std::size_t r = 0; r < delta.image.height; ++r) {
        // The first test keeps the unsigned subtraction from wrapping. Patches are cropped at the
        // edges: at x = 6 in a width of 8, a patch 4 wide writes two columns.
        if (y >= height || r >= height - y)
            break;
        for (std::size_t c = 0; c < delta.image.width; ++c) {
            if (x >= width || c >= width - x)
                break;
            pixels[(y + r) * width + (x + c)] = delta.image.at(c, r);
        }
    }
    // An existing chain stands for the mipmaps option here; a patch's own options are not read.
    if (!mipmaps.empty())
        mipmaps = mipmaps_of(pixels, width, height);
}

Rgba Texture::sample(double s, double t) const {
    return bilinear(pixels, width, height, wrap, s, t);
}

Rgba Texture::sample(double s, double t, double level) const {
    // Written as a negation so that a NaN level also falls back to the base texels.
    if (!(level > 0) || mipmaps.empty())
        return sample(s, t);
    // Level 0 is the base and level k is mipmaps[k - 1], so the last valid level equals the
    // chain's length.
    level = std::min(level, static_cast<double>(mipmaps.size()));
    const auto at = [&](std::size_t k) {
        if (k == 0)
            return sample(s, t);
        const Level& l = mipmaps[k - 1];
        // Texel centres of a level lie at the centres of the texels they stand for.
        const double sx = static_cast<double>(l.width) / static_cast<double>(width);
        const double sy = static_cast<double>(l.height) / static_cast<double>(height);
        // From width 8 to 4, s = 0.5 lies midway between texels 0 and 1 and maps to 1 × 0.5 - 0.5
        // = 0, the centre of the smaller level's first texel.
        return bilinear(l.pixels, l.width, l.height, wrap, (s + 0.5) * sx - 0.5,
                        (t + 0.5) * sy - 0.5);
    };
    const auto k = static_cast<std::size_t>(std::floor(level));
    const Rgba a = at(k);
    const float f = static_cast<float>(level - static_cast<double>(k));
    // This return is also a bounds check: at the last level the fraction is 0, and level k + 1
    // would lie past the chain.
    if (f == 0)
        return a;
    const Rgba b = at(k + 1);
    Rgba out;
    for (int c = 0; c < 4; ++c)
        out[c] = a[c] + (b[c] - a[c]) * f;
    return out;
}

} // namespace kelvane_ui::snapshot
