/*
 * Distorts, clips or delays one sample per tick. The delay memory is a ring: each tick writes at
 * write_, reads between two neighbouring samples behind it, and then moves write_ on.
 */
#include "modules/custom/fx.hpp"
#include "modules/custom/quick_math.hpp"

#include "rovivev/numeric.hpp"

#include <algorithm>
#include <cmath>

namespace rovivev::modules::custom::fx {

void Overdrive::tick(std::span<const float> in, std::span<float> out, const Context&) {
    // A negative sum of knob and input counts as 0, so the gain is at least 1; a sum of 0.2 gives
    // 3.
    out[0] = quick::tanh(in[0] * (1.0f + 10.0f * std::fmax(0.0f, drive_ + in[1])));
}

void ClipLev::set_param(std::size_t knob, float value) {
    if (knob == 0)
        level_ = std::fmax(value, 0.0001f);
}

void ClipLev::tick(std::span<const float> in, std::span<float> out, const Context&) {
    out[0] = numeric::clamp(in[0], -level_, level_);
}

Delay Delay::make(const Context& ctx) {
    return Delay(numeric::sat_cast<std::size_t>(std::floor(2.0 * ctx.rate)) + 4);
}

Delay::Delay(std::size_t size) : memory_(new float[size]()), size_(size) {}

void Delay::reset() {
    std::fill_n(memory_.get(), size_, 0.0f);
    write_ = 0;
}

void Delay::tick(std::span<const float> in, std::span<float> out, const Context& ctx) {
    // The input is written before the read, so that a delay below one sample
    // blends the current input rather than the oldest one in memory.
    memory_[write_] = numeric::finite_or_zero(in[0]);

    float t = numeric::clamp(time_ + in[1], 0.0f, 2.0f);
    // At a rate of 48000 size_ is 96004, so the limit of 96002 leaves the full two seconds, 96000
    // samples, in reach.
    double delay = std::min(static_cast<double>(t) * ctx.rate, static_cast<double>(size_ - 2));
    // With size_ 96004, write_ 10 and a delay of 20.25, r is -10.25 and wraps to 95993.75: i is
    // 95993 and f is 0.75.
    double r = static_cast<double>(write_) - delay;
    if (r < 0.0)
        r += static_cast<double>(size_);
    double whole = std::floor(r);
    // A tiny delay at write_ 0 can round r up to size_ itself; the remainder brings that back to
    // 0.
    std::size_t i = static_cast<std::size_t>(whole) % size_;
    std::size_t j = i + 1 == size_ ? 0 : i + 1;
    float f = static_cast<float>(r - whole);
    out[0] = f * memory_[j] + (1.0f - f) * memory_[i];

    write_ = write_ + 1 == size_ ? 0 : write_ + 1;
}

} // namespace rovivev::modules::custom::fx
