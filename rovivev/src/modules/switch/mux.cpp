/*
 * Routes one of eight inputs to an output, or one input to one of eight outputs, by a control
 * signal. Mux81X instead sums all eight inputs with weights that overlap around the control
 * position.
 */
#include "modules/switch/mux.hpp"

#include "modules/common/level_law.hpp"

#include <algorithm>
#include <cmath>

namespace rovivev::modules::switches::mux {

using common::legacy_clamp;

unsigned pick(float ctrl) {
    // Each channel spans 1/64: 0.03125 picks channel 2, negative values 0, and 7/64 or more
    // channel 7.
    return static_cast<unsigned>(numeric::clamp(std::floor(ctrl * 64.0f), 0.0f, 7.0f));
}

void Mux81::tick(std::span<const float> in, std::span<float> out, const Context&) {
    out[0] = legacy_clamp(in[pick(in[8])]);
}

KEL_FRAMES_BY_TICK(Mux81, 9, 1)

void Mux18::tick(std::span<const float> in, std::span<float> out, const Context&) {
    // Only one output is written below, so the others need clearing on each sample.
    std::fill_n(out.begin(), 8, 0.0f);
    out[pick(in[1])] = legacy_clamp(in[0]);
}

KEL_FRAMES_BY_TICK(Mux18, 2, 8)

Window window(float xfade) {
    // Crossfade 0 gives full weight up to about 0.0168 from a channel's centre and none past
    // 0.0189; at 127 these become 0.002 and 0.0337.
    double b = std::floor((32767.0 - 256.0 * static_cast<double>(xfade)) / 2.0);
    return {static_cast<float>((8.0 * b + 16384.0) * 0x1p-23),
            static_cast<float>(56.0 * (8192.0 + 8.0 * b) * 0x1p-23)};
}

float Mux81X::weight(float ctrl, unsigned k) const {
    // 63/256 is the centre of channel 7, so higher controls keep it at full weight.
    float c = numeric::clamp(ctrl, 0.0f, 63.0f / 256.0f);
    float distance = std::fabs(c - static_cast<float>(k) * (9.0f / 256.0f));
    return numeric::clamp(512.0f * (window_.height - window_.slope * distance), 0.0f, 1.0f);
}

void Mux81X::tick(std::span<const float> in, std::span<float> out, const Context&) {
    float sum = 0.0f;
    for (unsigned k = 0; k < 8; ++k)
        sum += in[k] * weight(in[8], k);
    out[0] = legacy_clamp(sum);
}

KEL_FRAMES_BY_TICK(Mux81X, 9, 1)

} // namespace rovivev::modules::switches::mux
