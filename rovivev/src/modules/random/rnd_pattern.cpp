/*
 * Replays a sequence by reloading the generator from pattern and bank numbers once the loop has
 * run out or a reset rises. Each clock then makes one draw, which becomes either a walk value or a
 * trigger decided against a threshold. Pattern and bank are read only at a reload, so changing
 * them does not disturb a loop under way.
 */
#include "modules/random/rnd_pattern.hpp"

#include "modules/common/legacy_signal.hpp"

namespace rovivev::modules::random::rnd_pattern {

namespace {
enum : std::size_t { clk_in, rst_in, pattern_mod_in, bank_mod_in, step_mod_in };
} // namespace

// Pattern 64 and bank 64 both convert to 0, the middle of their ranges.
RndPattern::RndPattern() {
    // The knobs' defaults: "Pattern" 64, "Bank" 64, "Step" 127, "Loop" 15, "StepMod" 0.
    pattern_ = pattern_offset(64);
    bank_ = bank_offset(64);
    threshold_ = prob_threshold(127);
    g_ = step_coefficient(127);
    gain_ = step_gain(g_);
    loop_ = 15;
    depth_ = mod_depth(0);
}

void RndPattern::tick(std::span<const float> in, std::span<float> out, const Context&) {
    // With loop 15 the counter goes from -15 to 1 in 16 clocks, and the next tick reloads the
    // state before it looks at the clock.
    if (loop_counter_ > 0 || common::rising(in[rst_in], last_rst_)) {
        // A pattern step is 2^15 and a bank step 2^8, so the shift by 7 keeps bank modulation in
        // the same ratio.
        state_ = clamp24(clamp24(bank_ + pattern_) + to_fix(in[pattern_mod_in]) +
                         (to_fix(in[bank_mod_in]) >> 7));
        filter_ = 0;
        loop_counter_ = -loop_;
    }
    if (common::rising(in[clk_in], last_clk_)) {
        ++loop_counter_;
        state_ = clocked_next(state_);
        if (triggers_) {
            // At depth 64 an input of 0.25 raises the threshold by 2^23, which is 64 probability
            // steps of 2^17.
            const std::int64_t t = ((to_fix(in[step_mod_in]) * depth_) >> 20) + threshold_;
            value_ = t >= state_ ? max24 : 0;
        } else {
            value_ = walk(filter_, state_, g_, gain_);
        }
    }
    // A trigger ends with its clock pulse, so it is as wide as the pulse.
    if (triggers_ && !(in[clk_in] > 0.0f))
        value_ = 0;
    last_clk_ = in[clk_in];
    last_rst_ = in[rst_in];
    out[0] = out_value(value_, out_, on_);
}

KEL_FRAMES_BY_TICK(RndPattern, 5, 1)

void RndPattern::set_param(std::size_t knob, float value) {
    switch (knob) {
    case 0:
        pattern_ = pattern_offset(knob_k(value));
        break;
    case 1:
        bank_ = bank_offset(knob_k(value));
        break;
    case 2: {
        const int k = knob_k(value);
        // One knob sets both the trigger threshold and the walk's coefficient, so either mode
        // finds its values ready.
        threshold_ = prob_threshold(k);
        g_ = step_coefficient(k);
        gain_ = step_gain(g_);
        break;
    }
    case 3:
        // A new length counts from the next reload; the running loop keeps its counter.
        loop_ = knob_k(value);
        break;
    case 4:
        depth_ = mod_depth(knob_k(value));
        break;
    case 5:
        out_ = out_scale(value);
        break;
    case 6:
        on_ = common::switched_on(value);
        break;
    default:
        break;
    }
}

void RndPattern::set_mode(std::size_t mode, std::uint8_t value) {
    if (mode != 0)
        return;
    triggers_ = value != 0;
    value_ = triggers_ ? (1 << 21) : 0;
}

void RndPattern::knob_moves(std::span<const float> in, const Context&, module::KnobReport report) {
    report(2, step_mod_in, static_cast<float>(depth_) * 0x1p-16f * 4.0f * in[step_mod_in]);
}

} // namespace rovivev::modules::random::rnd_pattern
