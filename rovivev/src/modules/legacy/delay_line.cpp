/*
 * Stores samples in a ring indexed through a bit mask and turns time knobs into delays for it.
 * tap_time works in samples at 96 kHz, then whole_delay scales that to the running rate and limits
 * it to the caller's line. Tone is independent of the line and keeps its own filter state and
 * cached coefficients.
 */
#include "modules/legacy/delay_line.hpp"

#include "modules/legacy/conventions.hpp"
#include "rovivev/numeric.hpp"

#include <algorithm>
#include <bit>
#include <limits>
#include <new>

namespace rovivev::modules::fx {

DelayLine DelayLine::allocate(std::size_t size) {
    DelayLine line;
    // Four samples is the least read_cubic can work with, as its limits 1 and mask_ - 2 then meet.
    // The division keeps the byte count from overflowing.
    if (size < 4 || !std::has_single_bit(size) ||
        size > std::numeric_limits<std::size_t>::max() / sizeof(float))
        return line;
    line.buffer_.reset(new (std::nothrow) float[size]());
    if (line.buffer_)
        line.mask_ = size - 1;
    return line;
}

float DelayLine::read_cubic(float delay) const {
    // The upper limit keeps i + 2 inside the line: with size 8, a delay of 5 reads 4 to 7 samples
    // back.
    const float d = numeric::clamp(delay, 1.0f, static_cast<float>(mask_ - 2));
    const auto i = static_cast<std::size_t>(d);
    const float f = d - static_cast<float>(i);
    const float ym = buffer_[(pos_ - (i - 1)) & mask_];
    const float y0 = buffer_[(pos_ - i) & mask_];
    const float y1 = buffer_[(pos_ - (i + 1)) & mask_];
    const float y2 = buffer_[(pos_ - (i + 2)) & mask_];
    const float fp = f + 1.0f;
    const float fm = f - 1.0f;
    const float fmm = f - 2.0f;
    // The weights sum to 1; at f = 0.5 they are -0.0625, 0.5625, 0.5625 and -0.0625.
    return -f * fm * fmm / 6.0f * ym + fp * fm * fmm / 2.0f * y0 - fp * f * fmm / 2.0f * y1 +
           fp * f * fm / 6.0f * y2;
}

void DelayLine::clear() {
    if (buffer_)
        std::fill_n(buffer_.get(), mask_ + 1, 0.0f);
}

double longest_time(float step) {
    return 127.0 * step + 3.0;
}

double tap_time(float t, float step, bool synced, double tempo) {
    const float knob = numeric::clamp(t, 0.0f, 127.0f);
    if (!synced)
        return static_cast<double>(knob) * step + 3.0;
    const auto whole = static_cast<std::size_t>(knob);
    // Knob 64 synced gives entry 16, 2/3 beat, which at 120 BPM is 32000 reference samples before
    // the cut.
    const std::size_t index = std::min<std::size_t>(whole / 4, sync_beats.size() - 1);
    const double time = sync_beats[index] * 60.0 * 96000.0 / std::fmax(tempo, 1.0);
    const double longest = longest_time(step);
    return time <= longest ? time : longest; // a NaN takes the longest time
}

std::size_t whole_delay(double reference, float rate, std::size_t limit) {
    const double samples = reference * static_cast<double>(rate) / 96000.0;
    const auto d = numeric::sat_round<std::uint64_t>(samples);
    // Limited while still 64 bits wide, so the narrowing to size_t cannot drop high bits.
    return static_cast<std::size_t>(std::min<std::uint64_t>(d, limit));
}

} // namespace rovivev::modules::fx

namespace rovivev::modules::fx::delay_b {

using legacy::clip;

float Tone::tick(float x, float lp, float hp, float rate) {
    // Exact comparisons; the NaN start values make the first call compute.
    if (!(lp == last_lp && hp == last_hp && rate == last_rate)) {
        last_lp = lp;
        last_hp = hp;
        last_rate = rate;
        const float m = (56320.0f * lp + 1235967.0f) * 0x1p-23f;
        const float ratio = 96000.0f / rate;
        // The power keeps the decay per second equal at every rate: at 48 kHz the ratio is 2, so
        // one step decays as much as two at 96 kHz.
        a = 1.0f - std::pow(1.0f - std::fmin(m * m * m, 1.0f), ratio);
        const float h = hp / 256.0f;
        r = h * h * h * ratio;
    }
    const float lp_out = clip(s1 + a * (x - s1));
    const float t = s3 + r * s2;
    const float u = clip(lp_out - t - (2.0f - r) * s3);
    s3 = clip(s3 + r * u);
    s1 = lp_out;
    s2 = clip(t);
    return clip((1.0f - r - r * r) * u);
}

} // namespace rovivev::modules::fx::delay_b
