#include "modules/legacy/delay_line.hpp"

#include "rovivev/numeric.hpp"

#include <algorithm>
#include <bit>
#include <limits>
#include <new>

namespace rovivev::modules::fx {

DelayLine DelayLine::allocate(std::size_t size) {
    DelayLine line;
    if (size < 4 || !std::has_single_bit(size) ||
        size > std::numeric_limits<std::size_t>::max() / sizeof(float))
        return line;
    line.buffer_.reset(new (std::nothrow) float[size]());
    if (line.buffer_)
        line.mask_ = size - 1;
    return line;
}

float DelayLine::read_cubic(float delay) const {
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
    const std::size_t index = std::min<std::size_t>(whole / 4, sync_beats.size() - 1);
    const double time = sync_beats[index] * 60.0 * 96000.0 / std::fmax(tempo, 1.0);
    const double longest = longest_time(step);
    return time <= longest ? time : longest; // a NaN takes the longest time
}

std::size_t whole_delay(double reference, float rate, std::size_t limit) {
    const double samples = reference * static_cast<double>(rate) / 96000.0;
    const auto d = numeric::sat_round<std::uint64_t>(samples);
    return static_cast<std::size_t>(std::min<std::uint64_t>(d, limit));
}

} // namespace rovivev::modules::fx
