/*
 * Plays a ring buffer backwards in overlapping pieces. Two windows, half a piece apart once
 * settled, walk back from the sample that was newest at their start, and sine-squared gains
 * cross-fade them. Callers read, then write, once per sample.
 */
#include "built_in/reverser.hpp"

#include "built_in/dsp.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace reversedelay {

namespace {

std::uint32_t longest(float rate) {
    return std::max<std::uint32_t>(4, built_in::dsp::to_unsigned(std::floor(2.0 * double(rate))));
}

} // namespace

// Three times the longest piece: the writer advances as fast as a window walks back, and the
// second window can last 1.25 pieces, so it ends up to 2.5 pieces behind the writer.
Reverser::Reverser(float sample_rate)
    : buffer_(std::size_t(longest(sample_rate)) * 3 + 8, 0.0f), a_{0, 0, longest(sample_rate)},
      b_{0, 0, longest(sample_rate)} {}

float Reverser::read(std::uint32_t wanted) {
    const auto d = static_cast<std::uint32_t>(buffer_.size());
    const std::uint32_t maxlen = (d - 8) / 3;
    const std::uint32_t newest = (write_slot_ + d - 1) % d;
    if (a_.phase == 0) {
        a_.start = newest;
        a_.length = std::clamp<std::uint32_t>(wanted, 4, maxlen);
    }
    if (b_.phase == 0) {
        b_.start = newest;
        // Picks a length that ends this window at the middle of the other. With a_.length = 1000
        // it is 500 at a_.phase 0; at phase 500 the remainder is 0, too short, so it becomes 1000.
        std::uint32_t l = (a_.length + a_.length / 2 - a_.phase) % a_.length;
        if (l < a_.length / 4)
            l += a_.length;
        b_.length = std::max<std::uint32_t>(4, l);
    }
    const float ra = buffer_[(a_.start + d - a_.phase % d) % d];
    const float rb = buffer_[(b_.start + d - b_.phase % d) % d];
    // Both gains are zero at phase 0, which hides the jump to a new start.
    const float wa = std::sin(std::numbers::pi_v<float> * float(a_.phase) / float(a_.length));
    const float wb = std::sin(std::numbers::pi_v<float> * float(b_.phase) / float(b_.length));
    for (Window* w : {&a_, &b_})
        w->phase = w->phase + 1 >= w->length ? 0 : w->phase + 1;
    return wa * wa * ra + wb * wb * rb;
}

void Reverser::write(float v) {
    buffer_[write_slot_] = v;
    write_slot_ = write_slot_ + 1 == buffer_.size() ? 0 : write_slot_ + 1;
}

void Reverser::clear() {
    std::fill(buffer_.begin(), buffer_.end(), 0.0f);
}

} // namespace reversedelay
