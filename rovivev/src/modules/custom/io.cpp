#include "modules/custom/io.hpp"

#include <cmath>

namespace rovivev::modules::custom::io {

void Keyboard::tick(std::span<const float>, std::span<float> out, const Context& ctx) {
    out[0] = (ctx.note - 69.0f) / 12.0f;
    out[1] = ctx.gate;
    out[2] = ctx.velocity;
}

void NoteScaler::tick(std::span<const float> in, std::span<float> out, const Context&) {
    out[0] = std::round(in[0] * 12.0f) / 12.0f;
}

} // namespace rovivev::modules::custom::io
