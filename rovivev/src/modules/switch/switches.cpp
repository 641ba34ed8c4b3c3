/*
 * Switch outputs are computed from state that set_param stores beforehand: a flag for the button
 * switches, a clamped index for the selector ones. Each tick passes the chosen signal through
 * legacy_clamp and writes the switch position to the last output. The selector classes have their
 * own block loops, which must give the same result as their tick; the button classes get theirs
 * from KEL_FRAMES_BY_TICK.
 */
#include "modules/switch/switches.hpp"

#include "modules/common/level_law.hpp"

#include <algorithm>

namespace rovivev::modules::switches {

using common::legacy_clamp;

namespace {

constexpr float step = 1.0f / 64.0f; // one selector position on a ctrl output

} // namespace

void SwOnOff::tick(std::span<const float> in, std::span<float> out, const Context&) {
    out[0] = switched_ ? legacy_clamp(in[0]) : 0.0f;
    out[1] = common::logic(switched_);
}

KEL_FRAMES_BY_TICK(SwOnOff, 1, 2)

void Sw12::tick(std::span<const float> in, std::span<float> out, const Context&) {
    float v = legacy_clamp(in[0]);
    out[0] = switched_ ? v : 0.0f;
    out[1] = switched_ ? 0.0f : v;
    out[2] = switched_ ? step : 0.0f;
}

KEL_FRAMES_BY_TICK(Sw12, 1, 3)

void Sw21::tick(std::span<const float> in, std::span<float> out, const Context&) {
    out[0] = legacy_clamp(switched_ ? in[1] : in[0]);
    out[1] = switched_ ? step : 0.0f;
}

KEL_FRAMES_BY_TICK(Sw21, 2, 2)

unsigned selected(float value, unsigned last) {
    // With last = 3, a value of 2.9 gives 2 and 9 gives 3, so the result can index the ports
    // directly.
    return std::min(numeric::sat_cast<unsigned>(value), last);
}

void SwSel::tick(std::span<const float> in, std::span<float> out, const Context&) {
    out[0] = legacy_clamp(in[index_]);
    out[1] = static_cast<float>(index_) * step;
}

void SwSel::tick_frames(std::span<const float* const> in, std::span<float* const> out,
                        const module::Frames& frames, const Context&) {
    // The index holds for the whole block, so the source is looked up once.
    const float* from = in[index_];
    for (std::size_t f = 0; f < frames.count; ++f)
        out[0][f] = legacy_clamp(from[f]);
    std::fill_n(out[1], frames.count, static_cast<float>(index_) * step);
}

void SwDest::tick(std::span<const float> in, std::span<float> out, const Context&) {
    // Clear first, then write the chosen output; the other order would erase the signal. The
    // position goes after the N signal outputs, at index outputs_.
    std::fill_n(out.begin(), outputs_, 0.0f);
    out[index_] = legacy_clamp(in[0]);
    out[outputs_] = static_cast<float>(index_) * step;
}

void SwDest::tick_frames(std::span<const float* const> in, std::span<float* const> out,
                         const module::Frames& frames, const Context&) {
    for (unsigned j = 0; j < outputs_; ++j)
        if (j != index_)
            std::fill_n(out[j], frames.count, 0.0f);
    for (std::size_t f = 0; f < frames.count; ++f)
        out[index_][f] = legacy_clamp(in[0][f]);
    std::fill_n(out[outputs_], frames.count, static_cast<float>(index_) * step);
}

} // namespace rovivev::modules::switches
