/*
 * Reads a 16-entry table at the place a control input points to, in fixed point where 2^23 is 1.0.
 * Inputs from 0 to just under 0.25 cover the table, 1/64 to a step; outside that range the outputs
 * carry only their added inputs. Each tick finds the step, times the trigger from the last step
 * change and blends two neighbouring values.
 */
#include "modules/seq/seq_ctr.hpp"

#include "modules/common/fix24.hpp"
#include "modules/common/legacy_signal.hpp"

#include <algorithm>

namespace rovivev::modules::seq::seq_ctr {

namespace {

constexpr std::int64_t one = common::fix_one;
constexpr unsigned no_step = 17;

} // namespace

void SeqCtr::tick(std::span<const float> in, std::span<float> out, const Context& ctx) {
    const std::int64_t r = common::to_fix_wide(in[0]);
    const std::int64_t c = common::clamp24(r);
    const bool valid = r >= 0 && c < (one >> 2);
    const unsigned step = valid ? static_cast<unsigned>(c >> 17) : no_step;

    // A new step loads the timer, for example with 8 samples at 48 kHz, and m then stays above 0
    // for those 8.
    const float m = step != last_step_ ? 4.0f * ctx.rate / 24000.0f : trigger_timer_;
    trigger_timer_ = std::max(m - 1.0f, -1.0f);
    last_step_ = step;

    std::int64_t w = one - 1;
    if (crossfade_ > 0) {
        const std::int64_t f = (c & 0x1FFFF) * 64; // the position inside the step
        // Settings 1, 2 and 3 fade over the last quarter, the last half or the whole of the step,
        // since the shift keeps w at its cap until then.
        w = std::min((one - f) << (3 - crossfade_), one - 1);
    }
    const std::int64_t empty = bipolar_ ? (one >> 3) : 0;
    const std::int64_t t = valid ? values_[step] : empty;
    const std::int64_t t_next = valid ? values_[(step + 1) % 16] : empty;
    const std::int64_t u = w * t + std::min(one - w, one - 1) * t_next;
    // Bipolar doubles the value and takes off 0.25, so knob value 64 lands on 0: 2^21 - 2^21.
    const std::int64_t value = bipolar_ ? (u >> 22) - (one >> 2) : u >> 23;
    out[0] = common::legacy_clamp(static_cast<float>(value) * 0x1p-23f + in[1]);

    float trig = 0.0f;
    if (valid && events_[step])
        trig = m > 0.0f || pulse_ ? common::legacy_high : 0.0f;
    out[1] = common::legacy_clamp(trig + in[2]);
}

KEL_FRAMES_BY_TICK(SeqCtr, 3, 2)

void SeqCtr::set_param(std::size_t knob, float value) {
    if (knob < 16) {
        const float a = numeric::clamp(numeric::round_half_away(value), 0.0f, 127.0f);
        // 127 is lifted to exactly 0.25, which 127 << 14 would just miss.
        values_[knob] = a >= 127.0f ? (one >> 2) : static_cast<std::int64_t>(a) << 14;
    } else if (knob < 32) {
        events_[knob - 16] = common::switched_on(value);
    } else if (knob == 32) {
        pulse_ = common::switched_on(value);
    } else if (knob == 33) {
        bipolar_ = value < 0.5f;
    } else if (knob == 34) {
        crossfade_ = static_cast<std::uint8_t>(
            std::min(numeric::clamp(numeric::round_half_away(value), 0.0f, 3.0f), 3.0f));
    }
}

void SeqCtr::lights(std::span<float> out) {
    for (std::size_t i = 0; i < 16 && i < out.size(); ++i)
        out[i] = i == last_step_ ? 1.0f : 0.0f;
    if (out.size() > 16)
        out[16] = last_step_ > 15 ? 1.0f : 0.0f;
}

} // namespace rovivev::modules::seq::seq_ctr
