#pragma once

// The sample memory shared by the legacy delay-based modules, their delay-time
// tables and the time rule that turns a time knob into seconds.

#include "rovivev/context.hpp"

#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <memory>

namespace rovivev::modules::fx {

// A circular memory of a power-of-two number of samples. Writing advances the
// write position first, so a delay of 0 reads the sample written this tick.
// The memory is allocated once, zeroed, and never resized.
class DelayLine {
public:
    // An empty line: holds no memory and must not be read or written.
    DelayLine() = default;

    // A zeroed line of `size` samples, or an empty line when `size` is not a
    // power of two of at least 4 or the memory cannot be had. Never throws.
    static DelayLine allocate(std::size_t size);

    explicit operator bool() const { return buffer_ != nullptr; }
    std::size_t size() const { return buffer_ ? mask_ + 1 : 0; }
    std::size_t mask() const { return mask_; }
    std::size_t position() const { return pos_; }

    void write(float sample) {
        pos_ = (pos_ + 1) & mask_;
        buffer_[pos_] = sample;
    }

    // The sample `delay` writes back, the delay limited to size - 1.
    float at(std::size_t delay) const {
        if (delay > mask_)
            delay = mask_;
        return buffer_[(pos_ - delay) & mask_];
    }

    // Third-order Lagrange read between whole samples; the delay is limited
    // to 1 .. size - 3 (a NaN reads as 1). Exact at whole delays.
    float read_cubic(float delay) const;

    // Sets every sample to 0; the write position stays.
    void clear();

private:
    std::unique_ptr<float[]> buffer_;
    std::size_t mask_ = 0;
    std::size_t pos_ = 0;
};

// Range steps of the delay time knobs, in samples at 96 kHz per knob step.
inline constexpr std::array<float, 4> four_ranges = {378, 756, 1512, 2041};
inline constexpr std::array<float, 7> seven_ranges = {4, 19, 76, 378, 756, 1512, 2041};
inline constexpr std::array<float, 3> three_ranges = {378, 756, 1021};

// A range mode value as an index into a range table of `count` entries;
// values past the end take the last.
inline unsigned range_index(std::uint8_t value, std::size_t count) {
    return value < count ? value : static_cast<unsigned>(count - 1);
}

// Note lengths in beats chosen by a synced time knob (one entry per 4 steps).
inline constexpr std::array<float, 32> sync_beats = {
    1.0f / 24, 1.0f / 16, 1.0f / 12, 3.0f / 32, 1.0f / 8, 1.0f / 6, 3.0f / 16, 1.0f / 4,
    1.0f / 4,  1.0f / 3,  1.0f / 3,  3.0f / 8,  3.0f / 8, 1.0f / 2, 1.0f / 2,  2.0f / 3,
    2.0f / 3,  3.0f / 4,  3.0f / 4,  1,         1,        4.0f / 3, 4.0f / 3,  3.0f / 2,
    3.0f / 2,  2,         2,         8.0f / 3,  3,        4,        6,         8};

// Tap times are kept in reference samples (samples at 96 kHz) so that whole
// knob values give exact sample counts at every rate.

// The longest time of a range step, in reference samples.
double longest_time(float step);

// The time of a time knob value t (0..127, clamped) with range step `step`,
// in reference samples: free, or when `synced` the note length of the sync
// table at `tempo` (below 1 BPM counts as 1), cut to the range's longest time.
double tap_time(float t, float step, bool synced, double tempo);

// Whole samples of a reference time at `rate`, rounded half away from zero,
// negatives giving 0, limited to `limit`.
std::size_t whole_delay(double reference, float rate, std::size_t limit);

// Fractional samples of a reference time at `rate`, for read_cubic.
inline float fractional_delay(double reference, float rate) {
    return static_cast<float>(reference * static_cast<double>(rate) / 96000.0);
}

// A dry or wet gain of DelayA and DlyStereo: capped at 1 and squared; a NaN
// gain counts as 1.
inline float squared_gain(float g) {
    const float c = std::fmin(g, 1.0f);
    return c * c;
}

// Truncation towards minus infinity to steps of 2^-15.
inline float q16(float v) {
    return std::floor(v * 32768.0f) / 32768.0f;
}

// The whole-sample tap of time knob t (see tap_time), in steps of 2^-15.
inline float whole_tap(const DelayLine& line, float t, float step, bool synced,
                       const Context& ctx) {
    const double time = tap_time(t, step, synced, ctx.tempo);
    return q16(line.at(whole_delay(time, ctx.rate, line.mask())));
}

} // namespace rovivev::modules::fx

namespace rovivev::modules::fx::delay_b {

// The tone filter of the legacy delays: a one-pole low-pass set by the LP knob
// followed by a gentle high-pass set by the HP knob (off at 0).
struct Tone {
    float a = 1.0f; // low-pass coefficient
    float r = 0.0f; // high-pass coefficient
    float s1 = 0.0f;
    float s2 = 0.0f;
    float s3 = 0.0f;
    float last_lp = NAN;
    float last_hp = NAN;
    float last_rate = NAN;

    // One filtered sample; the coefficients follow lp, hp (0..127) and rate.
    float tick(float x, float lp, float hp, float rate);
};

} // namespace rovivev::modules::fx::delay_b
