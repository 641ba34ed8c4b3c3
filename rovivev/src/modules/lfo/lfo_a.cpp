/*
 * Turns the pitch, two rate inputs and the knobs into a frequency, advances the phase in core_ and
 * scales the wave to the chosen output range. There are three ways through: tick for one sample,
 * tick_frames for a run of one voice, and tick_voices for several voices side by side. The last
 * two split the sine wave into a serial pass over the phases and a second pass over the cosines.
 * Each way leaves the phase in core_, where the next call picks it up.
 */
#include "modules/lfo/lfo_a.hpp"

#include "modules/common/legacy_signal.hpp"
#include "modules/common/voice_lanes.hpp"
#include "modules/common/wide_runs.hpp"
#include "modules/lfo/rate.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

namespace rovivev::modules::lfo::lfo_a {

void LfoA::tick(std::span<const float> in, std::span<float> out, const Context& ctx) {
    const float d = rate_mod_steps(keyboard_, ctx.pitch, rate_mod_, in[1], in[0]);
    const float f = modulated_frequency(range_, rate_, ctx.tempo, d);
    const float v = core_.tick(f, std::min<unsigned>(wave_, 5), locked_, ctx);
    // The core runs even while the module is off, so the phase keeps moving and switching on again
    // joins the cycle where it would have been.
    out[0] = on_ ? out_stage(out_type_, v) : 0.0f;
}

namespace {

constexpr std::size_t max = module::Frames::max;
constexpr std::size_t width = lanes::width;

// The sine wave, -cos(2 pi p), of n phases in turns: their cosines side by side.
void sine_wave(const double* p, float* v, std::size_t n) {
    std::array<double, max * width> y;
    common::cosines_of_turns(p, y.data(), n);
    for (std::size_t i = 0; i < n; ++i)
        v[i] = static_cast<float>(-y[i]);
}

} // namespace

double LfoA::step(float d, const Context& ctx) {
    // Written as a negated match so that a NaN in step_d_ or d leads to a new step, never to a
    // stale one.
    if (!(d == step_d_ && ctx.tempo == step_tempo_ && ctx.rate == step_rate_)) {
        step_ = Core::step_of(modulated_frequency(range_, rate_, ctx.tempo, d), ctx.rate);
        step_d_ = d;
        step_tempo_ = ctx.tempo;
        step_rate_ = ctx.rate;
    }
    return step_;
}

void LfoA::tick_frames(std::span<const float* const> in, std::span<float* const> out,
                       const module::Frames& frames, const Context& ctx) {
    const unsigned wave = std::min<unsigned>(wave_, 5);
    const float curve = mod_curve(rate_mod_);
    Context c = ctx;
    std::array<double, max> t;
    std::array<float, max> v;
    float last_d = std::numeric_limits<float>::quiet_NaN(), f = 0.0f;
    // t and v hold max samples, so longer runs are cut up; last_d and f live outside the loop and
    // carry over the cuts.
    for (std::size_t begin = 0; begin < frames.count; begin += max) {
        const std::size_t n = std::min(frames.count - begin, max);
        for (std::size_t i = 0; i < n; ++i) {
            const std::size_t at = begin + i;
            c.gate = frames.gates[at];
            c.pitch = frames.pitches[at];
            // A locked start derives its phase from this count, so it has to name the sample
            // itself, not the start of the run.
            c.sample_count = ctx.sample_count + at;
            const float d = rate_mod_steps_at(keyboard_, c.pitch, curve, in[1][at], in[0][at]);
            if (wave == 0) {
                // The sine wave in passes: the phases one after the other,
                // then their cosines side by side.
                if (core_.start_pending)
                    core_.begin_pending(modulated_frequency(range_, rate_, c.tempo, d), wave,
                                        locked_, c);
                // The same move Core::tick makes for wave 0, but with the step taken from the
                // cache and the cosine left for later.
                core_.phase = Core::wrap(core_.phase + step(d, c));
                t[i] = core_.phase;
                continue;
            }
            // Kept while the modulation stays (NaN never matches).
            if (!(d == last_d)) {
                f = modulated_frequency(range_, rate_, c.tempo, d);
                last_d = d;
            }
            v[i] = core_.tick(f, wave, locked_, c);
        }
        if (wave == 0)
            sine_wave(t.data(), v.data(), n);
        for (std::size_t i = 0; i < n; ++i)
            out[0][begin + i] = on_ ? out_stage(out_type_, v[i]) : 0.0f;
    }
}

bool LfoA::tick_voices(std::span<Module* const> voices, std::span<const module::VoiceRun> runs) {
    using lanes::F;
    // A voice whose phase is still to be chosen, or with another wave, runs
    // on its own.
    lanes::Voices<LfoA> v;
    if (!v.take(voices, runs, 2))
        return false;
    // Checked before any phase is written, so a refusal leaves the phases as they were.
    for (const LfoA* m : v.m)
        if (m->wave_ != 0 || m->core_.start_pending)
            return false;
    const F keyboard = v.knob([](const LfoA& m) { return m.keyboard_; });
    const F curve = v.knob([](const LfoA& m) { return mod_curve(m.rate_mod_); });
    const F a = v.knob([](const LfoA& m) { return out_row(m.out_type_).a; });
    const F b = v.knob([](const LfoA& m) { return out_row(m.out_type_).b; });
    const lanes::I on = lanes::make<lanes::I>([&](std::size_t l) { return v.m[l]->on_ ? -1 : 0; });

    // The phases one after the other, each lane's step kept while its
    // modulation stays; then the cosines of all side by side.
    std::array<double, width> phase, step;
    for (std::size_t l = 0; l < width; ++l)
        phase[l] = v.m[l]->core_.phase;
    // NaN differs from everything, so the first frame fills step for every lane before it is read.
    F last_d = lanes::splat(std::numeric_limits<float>::quiet_NaN());
    std::array<double, max * width> t;
    for (std::size_t f = 0; f < v.frames; ++f) {
        const F d = rate_mod_steps_at(keyboard, v.pitch(f), curve, v.input(1, f), v.input(0, f));
        // One changed lane sends all of them through step, where a lane whose modulation stayed
        // gets its cached value back.
        if (lanes::any(d != last_d)) {
            // Lanes from v.count on take step[0], which the loop has set by then. Their phases are
            // computed along with the rest but not stored in a module.
            for (std::size_t l = 0; l < width; ++l)
                step[l] = l < v.count ? v.m[l]->step(d[l], *v.run[l]->ctx) : step[0];
            last_d = d;
        }
        for (std::size_t l = 0; l < width; ++l) {
            phase[l] = Core::wrap(phase[l] + step[l]);
            // The lanes of one frame lie next to each other: with a width of 4, lane 1 of frame 2
            // would be at 9. The output loop reads w by the same rule.
            t[f * width + l] = phase[l];
        }
    }
    for (std::size_t l = 0; l < v.count; ++l)
        v.m[l]->core_.phase = phase[l];

    std::array<float, max * width> w;
    // The buffers hold max frames of width lanes, so v.frames must not exceed max.
    sine_wave(t.data(), w.data(), v.frames * width);
    for (std::size_t f = 0; f < v.frames; ++f) {
        const F x = lanes::make<F>([&](std::size_t l) { return w[f * width + l]; });
        v.output(0, f, lanes::select(on, (x * b + a) * 0.25f, lanes::splat(0.0f)));
    }
    return true;
}

void LfoA::set_param(std::size_t knob, float value) {
    // rate_ and range_ shape the step but are not among the values step compares, so a knob change
    // has to drop the cached step here.
    step_d_ = std::numeric_limits<float>::quiet_NaN();
    switch (knob) {
    case 0:
        rate_ = value;
        break;
    case 1:
        locked_ = common::switched_on(value);
        break;
    case 2:
        keyboard_ = keyboard_knob(value);
        break;
    case 3:
        rate_mod_ = value;
        break;
    case 4:
        wave_ = static_cast<std::uint8_t>(common::selector(value));
        break;
    case 5:
        on_ = common::switched_on(value);
        break;
    case 6:
        out_type_ = static_cast<std::uint8_t>(common::selector(value));
        break;
    // Capped on storing, while wave_ is capped where it is used and an out_type_ above 5 falls
    // back to type 4 in out_row.
    case 7:
        range_ = static_cast<std::uint8_t>(std::min(common::selector(value), 3u));
        break;
    default:
        break;
    }
}

void LfoA::knob_moves(std::span<const float> in, const Context&, module::KnobReport report) {
    // The second input is scaled by the same curve as in tick_frames, so the report follows the
    // real depth.
    report_rate_moves(range_, rate_, in[0], mod_curve(rate_mod_) * in[1], true, report);
}

} // namespace rovivev::modules::lfo::lfo_a
