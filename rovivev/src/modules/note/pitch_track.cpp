/*
 * Measures the samples between switch-on moments of a peak comparator and turns that count into a
 * pitch. The input drives a level gate and the negative peak follower directly, while the positive
 * follower sees it filtered and rectified. The gate is a separate output and does not stop the
 * pitch measurement.
 */
#include "modules/note/pitch_track.hpp"

#include "modules/note/period.hpp"

#include <algorithm>
#include <cmath>

namespace rovivev::modules::note::pitch_track {

using common::clamp24;
using common::fix_max;

void PitchTrack::set_param(std::size_t knob, float value) {
    if (knob != 0)
        return;
    auto a = static_cast<std::int64_t>(numeric::clamp(std::round(value), 0.0f, 127.0f));
    // The top knob value stands for 128 steps, as 128 << 14 is 1 << 21.
    threshold_ = a == 127 ? std::int64_t{1} << 21 : a << 14;
}

void PitchTrack::prepare(float rate) {
    const double ratio = 96000.0 / static_cast<double>(rate);
    // Raising the 96 kHz coefficient to the rate ratio keeps the decay per second: at 48 kHz it is
    // squared.
    low_pass_ = numeric::sat_round<std::int64_t>(std::pow(0.9795230627059937, ratio) * 0x1p23);
    high_pass_ = numeric::sat_round<std::int64_t>(std::pow(0.999214768409729, ratio) * 0x1p23);
    prepared_rate_ = rate;
}

void PitchTrack::tick(std::span<const float> in, std::span<float> out, const Context& ctx) {
    // The prepared rate starts at 0, so the first tick also comes through here.
    if (ctx.rate != prepared_rate_)
        prepare(ctx.rate);
    const std::int64_t x = common::to_fix(in[0]);

    // Gate: opens above the threshold, closes below three quarters of it.
    const bool moving = level_.step(x, ctx.rate);
    const std::int64_t level = level_.level();
    if (gate_)
        gate_ = level >= (threshold_ >> 2) + (threshold_ >> 1);
    else
        gate_ = level > threshold_ || (level == threshold_ && moving);

    // A one-pole low-pass, then a first-order high-pass that removes its
    // constant part (transposed form, gain (a2 + 1) / 2), half-wave rectified.
    low_state_ = clamp24((low_pass_ * low_state_ + (fix_max - low_pass_) * x) >> 23);
    const std::int64_t gx = ((high_pass_ + fix_max) * low_state_) >> 24;
    const std::int64_t hp = clamp24(gx + high_state_);
    high_state_ = clamp24(((high_pass_ * hp) >> 23) - gx);
    const std::int64_t q = std::max<std::int64_t>(hp, 0);

    const std::int64_t negative = in[0] < 0.0f ? -x : 0;
    positive_.step(q, ctx.rate);
    negative_.step(negative, ctx.rate);

    // Switches on near a positive peak and off near a negative one.
    constexpr std::int64_t ninety = 7549747; // 0.9
    const bool was_on = comparator_;
    // The negative test comes first, so when both levels are 0 the comparator stays off.
    if (negative >= (ninety * negative_.level()) >> 23)
        comparator_ = false;
    else if (q >= (ninety * positive_.level()) >> 23)
        comparator_ = true;

    // The count stops here instead of wrapping, so a long gap cannot pass for a short period.
    constexpr std::uint32_t most = (1u << 23) - 1;
    if (counter_ < most)
        ++counter_;
    if (comparator_ && !was_on) {
        // The count already includes this sample: switch-ons at samples 10 and 110 give 100.
        period_ = counter_;
        counter_ = 0;
    }

    out[0] = common::logic(comparator_);
    // A period of 0 means no switch-on yet, and period_pitch needs at least 1.
    out[1] = period_ == 0 ? 0.0f : period_pitch(period_, ctx.rate);
    out[2] = common::logic(gate_);
}

KEL_FRAMES_BY_TICK(PitchTrack, 1, 3)

} // namespace rovivev::modules::note::pitch_track
