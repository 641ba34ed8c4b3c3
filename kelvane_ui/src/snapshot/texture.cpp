#include "kelvane_ui/snapshot/snapshot.hpp"

#include <algorithm>
#include <cmath>

namespace kelvane_ui::snapshot {

namespace {

Rgba to_float(const std::array<std::uint8_t, 4>& p) {
    return {p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f, p[3] / 255.0f};
}

bool well_formed(const gui::ColorImage& image) {
    return image.pixels.size() == image.width * image.height;
}

long wrap_index(long i, long size, gui::TextureWrap wrap) {
    switch (wrap) {
    case gui::TextureWrap::repeat: {
        long m = i % size;
        return m < 0 ? m + size : m;
    }
    case gui::TextureWrap::mirrored: {
        long m = i % (2 * size);
        if (m < 0)
            m += 2 * size;
        return m < size ? m : 2 * size - 1 - m;
    }
    case gui::TextureWrap::clamp:
    default:
        return std::clamp(i, 0L, size - 1);
    }
}

} // namespace

Texture Texture::from_delta(const gui::ImageDelta& delta) {
    Texture t;
    t.wrap = delta.options.wrap;
    if (!well_formed(delta.image))
        return t;
    t.width = delta.image.width;
    t.height = delta.image.height;
    t.pixels.reserve(delta.image.pixels.size());
    for (const auto& p : delta.image.pixels)
        t.pixels.push_back(to_float(p));
    return t;
}

void Texture::apply(const gui::ImageDelta& delta) {
    if (delta.is_whole()) {
        *this = from_delta(delta);
        return;
    }
    if (!well_formed(delta.image))
        return;
    const auto [x, y] = *delta.pos;
    for (std::size_t r = 0; r < delta.image.height; ++r) {
        if (y >= height || r >= height - y)
            break;
        for (std::size_t c = 0; c < delta.image.width; ++c) {
            if (x >= width || c >= width - x)
                break;
            pixels[(y + r) * width + (x + c)] = to_float(delta.image.at(c, r));
        }
    }
}

Rgba Texture::sample(double s, double t) const {
    // Far outside every texture; keeps the index conversions defined.
    constexpr double limit = 1 << 24;
    s = std::clamp(s, -limit, limit);
    t = std::clamp(t, -limit, limit);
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
    const Rgba& a = pixels[static_cast<std::size_t>(j0 * w + i0)];
    const Rgba& b = pixels[static_cast<std::size_t>(j0 * w + i1)];
    const Rgba& c = pixels[static_cast<std::size_t>(j1 * w + i0)];
    const Rgba& d = pixels[static_cast<std::size_t>(j1 * w + i1)];
    Rgba out;
    for (int k = 0; k < 4; ++k) {
        const float top = a[k] + (b[k] - a[k]) * fs;
        const float bottom = c[k] + (d[k] - c[k]) * fs;
        out[k] = top + (bottom - top) * ft;
    }
    return out;
}

} // namespace kelvane_ui::snapshot
