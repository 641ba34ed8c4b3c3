/*
 * Produces delayed copies of an input, timed either in samples or in clock edges. The timed
 * modules clip the input, write it to a delay line and then read their taps in the same tick. The
 * clocked ones change their stored samples on a rising edge and repeat their outputs in between.
 */
#include "modules/fx/dly_multi.hpp"

#include "modules/fx/dly_single.hpp"
#include "modules/legacy/conventions.hpp"
#include "modules/legacy/make_nothrow.hpp"

#include <algorithm>
#include <cmath>

namespace rovivev::modules::fx::dly_multi {

using legacy::clip;

namespace {

// A whole-sample delay computed in single precision, limited to the line.
std::size_t whole_samples(float samples, std::size_t limit) {
    // Rounding in 64 bits and limiting before the cast keeps a very long delay from wrapping to a
    // short one; it ends at limit.
    const auto d = numeric::sat_round<std::uint64_t>(samples);
    return static_cast<std::size_t>(std::min<std::uint64_t>(d, limit));
}

} // namespace

module::Box DlyEight::create(const Context&) {
    return legacy::make_with_line<DlyEight>(line_size);
}

void DlyEight::set_param(std::size_t knob, float value) {
    if (knob == 0)
        time_ = value;
}

void DlyEight::set_mode(std::size_t mode, std::uint8_t value) {
    if (mode == 0)
        range_ = range_index(value, seven_ranges.size());
}

void DlyEight::tick(std::span<const float> in, std::span<float> out, const Context& ctx) {
    line_.write(clip(in[0]));
    const float t = numeric::clamp(std::round(time_), 0.0f, 127.0f);
    // Flooring comes before the rate scaling, so the spacing is a whole number of samples at 96
    // kHz. A step of 100 puts the taps at 100 to 800 there, and at 50 to 400 at 48 kHz.
    const float step = std::floor(t * seven_ranges[range_] / 16.0f);
    const float r = ctx.rate / 96000.0f;
    for (std::size_t k = 0; k < 8; ++k) {
        const float spacing = static_cast<float>(k + 1) * step;
        out[k] = line_.at(whole_samples(spacing * r, line_.mask()));
    }
}

KEL_FRAMES_BY_TICK(DlyEight, 1, 8)

module::Box DelayQuad::create(const Context&) {
    return legacy::make_with_line<DelayQuad>(line_size);
}

void DelayQuad::set_param(std::size_t knob, float value) {
    if (knob < 8) {
        (knob % 2 == 0 ? time_ : time_mod_)[knob / 2] = value;
    } else if (knob == 8) {
        time_mode_ = legacy::flag(value);
    }
}

void DelayQuad::set_mode(std::size_t mode, std::uint8_t value) {
    if (mode == 0)
        range_ = range_index(value, seven_ranges.size());
}

void DelayQuad::tick(std::span<const float> in, std::span<float> out, const Context& ctx) {
    line_.write(clip(in[0]));
    const float full = fixed_taps[range_] * ctx.rate / 96000.0f;
    out[0] = line_.at(whole_samples(full, line_.mask()));
    const float step = seven_ranges[range_];
    for (std::size_t k = 0; k < 4; ++k)
        out[k + 1] = dly_single::modulated_tap(line_, time_[k], time_mod_[k], in[k + 1], step,
                                               time_mode_, ctx);
}

KEL_FRAMES_BY_TICK(DelayQuad, 5, 5)

void DelayQuad::knob_moves(std::span<const float> in, const Context&, module::KnobReport report) {
    // Tap k has its time on knob 2k and its modulation on input k + 1. The amount is the term
    // modulated_tap adds before its clamp.
    for (std::size_t k = 0; k < 4; ++k)
        report(2 * k, k + 1, 4.0f * time_mod_[k] * in[k + 1]);
}

void DlyShiftReg::tick(std::span<const float> in, std::span<float> out, const Context&) {
    const float c = in[1];
    if (legacy::rising_edge(c, last_clock_)) {
        // Moves from the last stage down so that each takes its neighbour's old value; going up
        // would spread stages_[0] through the whole register.
        for (std::size_t k = stages_.size() - 1; k > 0; --k)
            stages_[k] = stages_[k - 1];
        stages_[0] = numeric::finite_or_zero(in[0]);
    }
    last_clock_ = c;
    std::copy(stages_.begin(), stages_.end(), out.begin());
}

KEL_FRAMES_BY_TICK(DlyShiftReg, 2, 8)

void DlyClock::set_param(std::size_t knob, float value) {
    if (knob == 0)
        delay_ = static_cast<unsigned>(numeric::clamp(std::round(value), 0.0f, 127.0f));
}

void DlyClock::tick(std::span<const float> in, std::span<float> out, const Context&) {
    const float c = in[1];
    if (legacy::rising_edge(c, last_clock_)) {
        ring_[write_] = numeric::finite_or_zero(in[0]);
        // With write_ at 2 and delay_ at 5 the unsigned subtraction wraps and the mask gives slot
        // 125. A delay of 0 returns the sample just stored.
        held_ = ring_[(write_ - delay_) & 127u];
        write_ = (write_ + 1) & 127u;
    }
    last_clock_ = c;
    out[0] = held_;
}

KEL_FRAMES_BY_TICK(DlyClock, 2, 1)

} // namespace rovivev::modules::fx::dly_multi
