/*
 * Turns the leading bytes of b into one float sample: integer widths are scaled to about -1..1,
 * floating-point ones pass through unscaled. Too few bytes, or a width the format does not list,
 * give nullopt.
 */
#include "rovivev/modules/kel/wav.hpp"

#include "modules/kel/wav/bytes.hpp"

#include <bit>
#include <cmath>

namespace rovivev::modules::kel::wav {

std::optional<float> sample(unsigned bits, unsigned format, Bytes b) {
    if (b.size() < bits / 8)
        return std::nullopt;
    if (format == 1) {
        switch (bits) {
        case 8:
            // 8-bit samples are unsigned with silence at 128, so 0 gives -1 and 255 gives
            // 0.9921875.
            return (static_cast<float>(b[0]) - 128.0f) * (1.0f / 128.0f);
        case 16:
            return static_cast<float>(static_cast<std::int16_t>(le16(b, 0))) * 0x1p-15f;
        case 24: {
            // Shift the three bytes to the top of a 32-bit word, then back down with the sign.
            const std::uint32_t raw = (static_cast<std::uint32_t>(b[0]) << 8) |
                                      (static_cast<std::uint32_t>(b[1]) << 16) |
                                      (static_cast<std::uint32_t>(b[2]) << 24);
            // FF FF FF gives raw = 0xFFFFFF00 and v = -1; without the trip to the top it would
            // read as 16777215.
            const std::int32_t v = static_cast<std::int32_t>(raw) >> 8;
            return static_cast<float>(v) * 0x1p-23f;
        }
        case 32:
            return static_cast<float>(static_cast<std::int32_t>(le32(b, 0))) * 0x1p-31f;
        default:
            return std::nullopt;
        }
    }
    if (format == 3) {
        if (bits == 32)
            return std::bit_cast<float>(le32(b, 0));
        if (bits == 64)
            return static_cast<float>(std::bit_cast<double>(le64(b, 0)));
    }
    return std::nullopt;
}

} // namespace rovivev::modules::kel::wav
