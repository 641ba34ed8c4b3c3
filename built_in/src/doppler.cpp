/*
 * Simulates a stereo source moving past two ears; the pitch shift comes from delay lines whose
 * read points follow the travel time of the sound. A tick takes one snapshot of the knobs, stores
 * the input, updates the four source-to-ear paths and only then advances the source. Path times
 * and delays carry over between ticks, so the constructor and reset call settle to start them at
 * values that fit the source's position.
 */
#include "built_in/doppler.hpp"

#include "built_in/dsp.hpp"
#include "built_in/knobs.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace doppler {

namespace {

using kelvane_module::Param;
using kelvane_module::Signal;

constexpr float pi = std::numbers::pi_v<float>;
constexpr float sound = 343.0f;

// The source offset and the ear of path p: (s 0, e 0), (s 0, e 1), (s 1, e 0), (s 1, e 1).
float offset_of(std::size_t source, float width) {
    return source == 0 ? -width / 2 : width / 2;
}
float ear_of(std::size_t ear, float ears) {
    return ear == 0 ? -ears / 2 : ears / 2;
}

} // namespace

Doppler::Doppler(float sample_rate)
    : rate_(sample_rate), angle_(pi),
      smoothing_(static_cast<float>(built_in::dsp::glide_coefficient(0.005, sample_rate))) {
    // One second of samples plus room for the four-point read. At 48 kHz n is 48008 and top_
    // 48004, so the oldest tap, two samples beyond the whole delay, never wraps round to the
    // newest sample.
    const std::size_t n = std::size_t(built_in::dsp::to_unsigned(std::floor(sample_rate))) + 8;
    for (auto& b : buffers_)
        b.assign(n, 0.0f);
    top_ = float(n - 4);
    settle(knobs());
}

kelvane_module::Spec Doppler::spec() {
    return kelvane_module::Spec("native/Doppler")
        .category("fx")
        .vendor("Kelvane")
        .input("L")
        .input("R")
        .input_as("Trig", Signal::logic)
        .output("L")
        .output("R")
        .output_as("X", Signal::control)
        .param(Param::choice("Mode", {"Pass", "Orbit", "Manual"}, 0))
        .param(Param("Speed", -200, 200, 30).unit("m/s"))
        .param(built_in::exp_knob("Distance", 1, 50, 5, "m"))
        .param(built_in::exp_knob("Range", 2, 100, 60, "m"))
        .param(Param("Position", -1, 1, 0))
        .param(Param("Width", 0, 20, 3).unit("m"))
        .param(Param("Ears", 0, 1, 0.5f))
        .param(Param("Air", 0, 1, 0.5f))
        .param(Param("Fade", 0, 1, 1))
        .param(Param::choice("Repeat", {"Once", "Loop"}, 1));
}

void Doppler::set_param(std::uint32_t index, float value) {
    // Bounds for indices 1 to 8, Speed to Fade, in the order of spec; knobs relies on the same
    // order. The minimum of 2 for Range matters because tick and settle divide by it.
    static constexpr float lows[8] = {-200, 1, 2, -1, 0, 0, 0, 0};
    static constexpr float highs[8] = {200, 50, 100, 1, 20, 1, 1, 1};
    float v = 0;
    std::uint32_t choice = 0;
    if (index == 0) {
        if (built_in::dsp::choice(value, 2, choice))
            mode_.store(choice, std::memory_order_relaxed);
    } else if (index >= 1 && index <= 8) {
        if (built_in::dsp::knob(value, lows[index - 1], highs[index - 1], v))
            values_[index - 1].store(v, std::memory_order_relaxed);
    } else if (index == 9) {
        // Tick clears the stop when it sees Repeat turn on.
        if (built_in::dsp::choice(value, 1, choice))
            repeat_.store(choice == 1, std::memory_order_relaxed);
    }
}

Doppler::Knobs Doppler::knobs() const {
    auto at = [&](std::size_t i) { return values_[i].load(std::memory_order_relaxed); };
    return Knobs{mode_.load(std::memory_order_relaxed),
                 at(0),
                 at(1),
                 at(2),
                 at(3),
                 at(4),
                 at(5),
                 at(6),
                 at(7),
                 repeat_.load(std::memory_order_relaxed)};
}

void Doppler::restart(const Knobs& k) {
    // Starts at the end the source moves away from: Speed 30 and Range 60 give -60. Angle pi is
    // the far point of the orbit, at depth Distance + 2 * Range.
    track_x_ = k.speed < 0 ? k.range : -k.range;
    angle_ = pi;
    stopped_ = false;
}

void Doppler::reset() {
    for (auto& b : buffers_)
        std::fill(b.begin(), b.end(), 0.0f);
    path_lowpass_ = {};
    const Knobs k = knobs();
    // The source has to be placed first, since settle derives the delays from its position.
    restart(k);
    settle(k);
}

void Doppler::connected(std::span<const bool> inputs) {
    right_.connected(inputs);
}

void Doppler::settle(const Knobs& k) {
    for (std::size_t p = 0; p < 4; ++p) {
        const float offset = offset_of(p / 2, k.width);
        const float ear_x = ear_of(p % 2, k.ears);
        float tau = 0;
        if (k.mode == manual) {
            tau = std::hypot(k.position * k.range + offset - ear_x, k.distance) / sound;
        } else if (k.mode == pass) {
            const float v = stopped_ ? 0.0f : k.speed;
            // The sound heard now left tau seconds ago, and tau depends on where the source was
            // then, so the equation is solved by repetition. Speed is at most 200 m/s against 343,
            // so a round leaves at most about 0.58 of the error.
            for (int i = 0; i < 40; ++i)
                tau = std::hypot(track_x_ - tau * v + offset - ear_x, k.distance) / sound;
        } else {
            const float w = k.speed / k.range;
            for (int i = 0; i < 40; ++i) {
                const float a = angle_ - tau * w;
                tau = std::hypot(k.range * std::sin(a) + offset - ear_x,
                                 k.range * (1 - std::cos(a)) + k.distance) /
                      sound;
            }
        }
        path_time_[p] = tau;
        // Set outright, without the glide tick uses, so that a reset causes no pitch sweep.
        path_delay_[p] = std::clamp(rate_ * tau, 1.0f, top_);
    }
}

void Doppler::tick(std::span<const float> in, std::span<float> out) {
    const Knobs k = knobs();
    // Only the change to on clears the stop; a finished pass then continues from the end of its
    // track and wraps.
    if (k.repeat && !repeating_)
        stopped_ = false;
    repeating_ = k.repeat;

    // Goes high at 1.0 and low again only below 0.5, so noise around one threshold can't restart
    // the source repeatedly.
    const bool high = trig_high_ ? in[2] >= 0.5f : in[2] >= 1.0f;
    if (high && !trig_high_)
        restart(k);
    trig_high_ = high;

    const auto n = static_cast<std::int64_t>(buffers_[0].size());
    // Advances before storing, so write_index_ names the newest sample in the reads below.
    write_index_ = static_cast<std::uint32_t>((write_index_ + 1) % std::uint64_t(n));
    const auto [l, r] = right_.read(in);
    buffers_[0][write_index_] = l;
    buffers_[1][write_index_] = r;

    const float v = stopped_ ? 0.0f : k.speed;
    const float w = k.speed / k.range;
    // Where the source centre was `tau` seconds ago.
    auto centre = [&](float tau, float& x, float& y) {
        if (k.mode == manual) {
            x = k.position * k.range;
            y = k.distance;
        } else if (k.mode == pass) {
            x = track_x_ - tau * v;
            y = k.distance;
        } else {
            const float a = angle_ - tau * w;
            x = k.range * std::sin(a);
            y = k.distance + k.range * (1 - std::cos(a));
        }
    };

    for (std::size_t ear = 0; ear < 2; ++ear) {
        float sum = 0;
        const float ear_x = ear_of(ear, k.ears);
        for (std::size_t source = 0; source < 2; ++source) {
            const std::size_t p = source * 2 + ear;
            const float offset = offset_of(source, k.width);
            float px = 0, py = 0;
            if (k.mode != manual) {
                // Two rounds of the repetition in settle, starting from the last tick's time,
                // which is normally close already.
                centre(path_time_[p], px, py);
                const float d = std::hypot(px + offset - ear_x, py);
                centre(d / sound, px, py);
            } else {
                centre(0, px, py);
            }
            const float tau = std::hypot(px + offset - ear_x, py) / sound;
            path_time_[p] = tau;

            const float target = std::clamp(rate_ * tau, 1.0f, top_);
            // Limits how fast the read point moves when a restart or knob makes the target jump.
            // At 48 kHz a target 4800 samples away asks for about 20 samples in this tick and gets
            // 3.
            const float step = std::clamp((target - path_delay_[p]) * smoothing_, -3.0f, 3.0f);
            path_delay_[p] = std::clamp(path_delay_[p] + step, 1.0f, top_);

            const std::vector<float>& buf = buffers_[source];
            const float fl = std::floor(path_delay_[p]);
            const std::int64_t back = built_in::dsp::to_unsigned(fl);
            const std::int64_t at = std::int64_t(write_index_) - back;
            auto get = [&](std::int64_t i) { return buf[std::size_t(((i % n) + n) % n)]; };
            // A delay of 10.25 reads the samples 9, 10, 11 and 12 back and interpolates a quarter
            // of the way from 10 to 11. The minimum delay of 1 keeps the first tap from passing
            // the newest sample.
            const float value = built_in::dsp::catmull_rom(get(at + 1), get(at), get(at - 1),
                                                           get(at - 2), path_delay_[p] - fl);

            float sx = 0, sy = 0;
            centre(tau, sx, sy);
            sx += offset;
            const float dist = std::hypot(sx - ear_x, sy);
            const float nearest = std::isnan(dist) ? sy / 2 : std::max(dist, sy / 2);
            const float gain = std::pow(sy / nearest, k.fade);
            const float c = std::hypot(sx, sy);
            const float side = sx / std::max(c, 0.001f) * (ear == 0 ? -1.0f : 1.0f);
            // With Ears at 0 both ears get 0.5; at 1 a source fully to the right gives 0 on the
            // left and about 0.71 on the right. The squares of the two gains add up to 0.5 in both
            // cases.
            const float ear_gain = 0.5f * std::sqrt(std::max(0.0f, 1 + k.ears * side));
            // Distance dulls the sound: 60 m with Air at 0.5 gives 20000 / 2.5 = 8000 Hz.
            float fc = std::min(0.45f * rate_, 20000 / (1 + dist * k.air / 20));
            if (std::isnan(fc))
                fc = 0.45f * rate_;
            const float pole = std::exp(-2 * pi * fc / rate_);
            path_lowpass_[p] =
                built_in::dsp::flush(path_lowpass_[p] + (value - path_lowpass_[p]) * (1 - pole));
            sum += gain * path_lowpass_[p] * ear_gain;
        }
        out[ear] = sum;
    }

    const float x = k.mode == orbit    ? std::sin(angle_)
                    : k.mode == manual ? k.position
                                       : track_x_ / k.range;
    // The clamp matters when Range is turned down, which can leave track_x_ outside the new range
    // until the end of this tick.
    out[2] = 5 * std::clamp(x, -1.0f, 1.0f);

    if (k.mode == orbit) {
        angle_ += k.speed / k.range / rate_;
        if (angle_ > pi)
            angle_ -= 2 * pi;
        else if (angle_ < -pi)
            angle_ += 2 * pi;
    } else if (k.mode == pass && !stopped_) {
        track_x_ += k.speed / rate_;
        // Looping keeps the overshoot: with Range 60, 60.01 becomes -59.99. Otherwise the source
        // stops, and the clamp below puts it exactly on the end.
        if (std::fabs(track_x_) > k.range) {
            if (k.repeat)
                track_x_ -= std::copysign(2 * k.range, track_x_);
            else
                stopped_ = true;
        }
        track_x_ = std::clamp(track_x_, -k.range, k.range);
    }
}

} // namespace doppler
