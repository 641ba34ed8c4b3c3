/*
 * Filters a stereo signal one sample at a time through up to eight bands in series. Knob values
 * arrive as atomics in Shared; tick compares the version with the last one seen, and read turns
 * the stored values into targets for the bands. On each tick update moves the bands towards those
 * targets and recomputes stages where needed, before run takes a channel through them and the
 * output gain. Both channels share the band settings but keep separate filter memory. The mean of
 * the two outputs goes into the ring that feeds the screen.
 */
#include "EQ/eq.hpp"

#include <algorithm>
#include <cmath>

namespace eq {

// At 48000 the glide and the fade both work over 240 samples: glide_ is about 0.0042 and
// fade_step_ is 1/240. Both are computed from rate_, which the class declares ahead of them and so
// initialises first.
Equaliser::Equaliser(float sample_rate)
    : rate_(sample_rate >= 1000 ? sample_rate : 1000), // NaN too
      glide_(1.0f - std::exp(-1.0f / (0.005f * rate_))), fade_step_(1.0f / (0.005f * rate_)) {
    shared_ = std::make_shared<Shared>(rate_);
    screen_ = std::make_shared<EqScreen>(shared_);
    for (std::size_t n = 0; n < band_count; ++n) {
        const float f = shared_->get(freq_knob(n));
        bands_[n].log_freq = bands_[n].target_log_freq = std::log2(f);
        bands_[n].stages = settings(off, 0, f, 0, 1, rate_);
    }
    settle();
}

std::shared_ptr<kelvane_module::panel::Screen> Equaliser::screen() {
    return screen_;
}

void Equaliser::set_param(std::uint32_t index, float value) {
    if (!value_rule(index, value))
        return;
    shared_->put(index, value);
    shared_->changed();
}

void Equaliser::read() {
    target_level_ = shared_->get(0);
    const float scale = shared_->get(1) / 100.0f;
    for (std::size_t n = 0; n < band_count; ++n) {
        const Band b = shared_->band(n);
        BandState& s = bands_[n];
        s.target_shape = std::min<std::uint32_t>(b.shape, 7);
        s.target_slope = std::min<std::uint32_t>(b.slope, 2);
        s.target_log_freq = std::log2(b.freq);
        s.target_gain = b.gain * scale;
        s.target_log_q = std::log(b.q);
    }
}

void Equaliser::settle() {
    // The version is loaded before the knobs, so a change that lands during the read leaves seen_
    // behind and the next tick reads again.
    seen_ = shared_->version.load(std::memory_order_acquire);
    read();
    for (BandState& s : bands_) {
        s.shape = s.target_shape;
        s.slope = is_cut(s.shape) ? s.target_slope : 0;
        s.fade = s.shape != off ? 1.0f : 0.0f;
        s.log_freq = s.target_log_freq;
        s.gain = s.target_gain;
        s.log_q = s.target_log_q;
        s.dirty = true;
    }
    level_ = target_level_;
    gain_ = std::pow(10.0f, level_ / 20.0f);
}

void Equaliser::reset() {
    state_ = {};
    settle();
}

void Equaliser::connected(std::span<const bool> inputs) {
    const bool right = inputs.size() > 1 && inputs[1];
    if (right && !right_connected_)
        state_[1] = state_[0]; // R starts where L is, without a click
    right_connected_ = right;
}

bool Equaliser::glide(float& current, float target) const {
    if (current == target)
        return false;
    const float next = current + (target - current) * glide_;
    // Snaps to the target within 0.0001, or when the step is too small to alter the float, so that
    // update can stop recomputing the stages.
    current = next == current || std::fabs(target - next) <= 0.0001f ? target : next;
    return true;
}

void Equaliser::clear_band(std::size_t n) {
    for (ChannelState& channel : state_)
        channel[n] = {};
}

// A new shape, or a new slope on a cut, first steps fade down to 0; the following update swaps the
// shape in, and later ones step fade up. If the old shape is asked for again midway, fade climbs
// from where it is.
void Equaliser::update(std::size_t n) {
    BandState& s = bands_[n];
    const std::uint32_t slope = is_cut(s.target_shape) ? s.target_slope : 0;
    bool switched = false;
    if (s.target_shape == s.shape && slope == s.slope) {
        if (s.shape == off)
            return;
        if (s.fade < 1)
            s.fade = std::min(s.fade + fade_step_, 1.0f);
    } else if (s.shape == off || s.fade <= 0) {
        s.shape = s.target_shape;
        s.slope = slope;
        s.fade = 0;
        s.log_freq = s.target_log_freq;
        s.gain = s.target_gain;
        s.log_q = s.target_log_q;
        s.dirty = true;
        switched = true;
        if (s.shape == off) {
            clear_band(n);
            return;
        }
    } else {
        // The old filter fades out before the band switches.
        s.fade = std::max(s.fade - fade_step_, 0.0f);
    }
    // All three glide on each update, not just up to the first that moved.
    const bool freq_moved = glide(s.log_freq, s.target_log_freq);
    const bool gain_moved = glide(s.gain, s.target_gain);
    const bool q_moved = glide(s.log_q, s.target_log_q);
    const bool moved = freq_moved || gain_moved || q_moved;
    if (moved || s.dirty) {
        s.stages =
            settings(s.shape, s.slope, std::exp2(s.log_freq), s.gain, std::exp(s.log_q), rate_);
        s.dirty = false;
        if (switched)
            clear_band(n);
    }
}

float Equaliser::run(std::size_t channel, float x) {
    x = std::isfinite(x) ? std::clamp(x, -1000.0f, 1000.0f) : 0.0f;
    ChannelState& state = state_[channel];
    for (std::size_t n = 0; n < band_count; ++n) {
        const BandState& b = bands_[n];
        if (b.shape == off)
            continue;
        float y = x;
        for (std::uint32_t i = 0; i < b.stages.count; ++i) {
            const Stage& st = b.stages.stage[i];
            float& ic1 = state[n][i][0];
            float& ic2 = state[n][i][1];
            const float d = y - ic2;
            const float bp = st.a1 * ic1 + st.a2 * d;
            const float lp = ic2 + st.a2 * ic1 + st.a3 * d;
            ic1 = 2 * bp - ic1;
            ic2 = 2 * lp - ic2;
            if (std::fabs(ic1) < 1e-20f) // no denormal dwelling
                ic1 = 0;
            if (std::fabs(ic2) < 1e-20f)
                ic2 = 0;
            y = st.m0 * y + st.m1 * bp + st.m2 * lp;
        }
        x = b.fade < 1 ? x + (y - x) * b.fade : y;
    }
    const float out = x * gain_;
    if (!std::isfinite(out)) {
        // A value that is not finite would stay in the integrators and spoil later samples, so the
        // whole channel starts afresh.
        state = {};
        return 0;
    }
    if (std::fabs(out) <= 20)
        return out;
    // Larger outputs bend smoothly towards 40: an output of 40 becomes 20 + 20 * tanh(1), about
    // 35.2.
    return std::copysign(20.0f + 20.0f * std::tanh((std::fabs(out) - 20.0f) / 20.0f), out);
}

void Equaliser::tick(std::span<const float> in, std::span<float> out) {
    const std::uint32_t version = shared_->version.load(std::memory_order_acquire);
    if (version != seen_) {
        if (jump_) {
            settle();
        } else {
            seen_ = version;
            read();
        }
    }
    // Changes stored before the first tick take effect at once; later ones glide.
    jump_ = false;
    for (std::size_t n = 0; n < band_count; ++n)
        update(n);
    if (level_ != target_level_) {
        glide(level_, target_level_);
        gain_ = std::pow(10.0f, level_ / 20.0f);
    }
    const float left = run(0, in[0]);
    out[0] = left;
    const float right = right_connected_ ? run(1, in[1]) : left;
    out[1] = right;
    shared_->ring.push((left + right) * 0.5f);
}

} // namespace eq
