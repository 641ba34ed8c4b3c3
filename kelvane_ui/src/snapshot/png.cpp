/*
 * Turns raw pixel rows into a PNG held in memory. Both public functions go through encode, which
 * checks the sizes before the library writes its bytes through append, and gives nullopt on bad
 * sizes or a failed write.
 */
#include "kelvane_ui/snapshot/snapshot.hpp"

#include <stb/stb_image_write.h>

#include <limits>

namespace kelvane_ui::snapshot {

namespace {

// The library's write callback: context is the output vector, and bytes are added at its end, so
// several calls would join up in order.
void append(void* context, void* data, int size) {
    auto* out = static_cast<std::vector<std::uint8_t>*>(context);
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    out->insert(out->end(), bytes, bytes + size);
}

std::optional<std::vector<std::uint8_t>> encode(std::uint32_t w, std::uint32_t h, int channels,
                                                const std::vector<std::uint8_t>& pixels) {
    constexpr auto limit = static_cast<std::uint64_t>(std::numeric_limits<int>::max());
    const std::uint64_t stride = std::uint64_t{w} * static_cast<std::uint64_t>(channels);
    // The limit tests come before the product, so stride * h can't overflow 64 bits. A 2 by 2
    // picture with 3 channels needs exactly 12 bytes.
    if (w == 0 || h == 0 || stride > limit || h > limit || pixels.size() != stride * h)
        return std::nullopt;
    std::vector<std::uint8_t> out;
    if (stbi_write_png_to_func(append, &out, static_cast<int>(w), static_cast<int>(h), channels,
                               pixels.data(), static_cast<int>(stride)) == 0)
        return std::nullopt;
    return out;
}

} // namespace

std::optional<std::vector<std::uint8_t>> encode_png(const Picture& picture) {
    return encode(picture.width, picture.height, 3, picture.rgb);
}

std::optional<std::vector<std::uint8_t>> encode_png_rgba(std::uint32_t width, std::uint32_t height,
                                                         const std::vector<std::uint8_t>& rgba) {
    return encode(width, height, 4, rgba);
}

} // namespace kelvane_ui::snapshot
