/*
 * Computes an FM operator: a phase stepped by a pitch-dependent frequency, shifted by the FM
 * input, put through a sine and scaled by an envelope, level and key scaling. tick() makes one
 * sample; tick_frames() prepares a chunk of gains and phases with prepare_run() and then takes the
 * sines together. begin_frames() prepares a run whose samples end_frame() finishes one by one, so
 * it must come first. These paths share phase_, the envelope state and memo_, which keeps derived
 * values beside the inputs they came from.
 */
#include "modules/osc/fm_operator.hpp"

#include "modules/common/exp2.hpp"
#include "modules/common/lanes.hpp"
#include "modules/common/sine.hpp"
#include "modules/common/wide_runs.hpp"
#include "modules/legacy/conventions.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace rovivev::modules::osc::fm_operator {

namespace {

// Exponential keyboard level scaling by group of three keys.
constexpr std::array<int, 33> exp_scale = {0,  1,   2,   3,   4,   5,   6,   7,   8,   9,   11,
                                           14, 16,  19,  23,  27,  33,  39,  47,  56,  66,  80,
                                           94, 110, 126, 142, 158, 174, 190, 206, 222, 238, 250};

constexpr double decades[] = {1.0, 10.0, 100.0, 1000.0};

} // namespace

// Interpolates linearly between the points: v = 10 lies halfway from 5 to 15 and gives 0.234375.
// The clamp keeps s + 1 within the table.
double level_curve(int v) {
    struct Point {
        double x, y;
    };
    static constexpr Point p[] = {
        {0, 0}, {5, 0.15625}, {15, 0.3125}, {21, 0.379807711}, {97, 0.987884521}, {99, 1.0}};
    v = std::clamp(v, 0, 99);
    int s = v < 5 ? 0 : v < 15 ? 1 : v < 21 ? 2 : v < 97 ? 3 : 4;
    return p[s].y + (v - p[s].x) * (p[s + 1].y - p[s].y) / (p[s + 1].x - p[s].x);
}

void Operator::set_param(std::size_t knob, float value) {
    // The memo compares only signal inputs, not knobs, so a knob change has to empty it or old
    // values would go on sounding.
    memo_ = {};
    int v = std::clamp(numeric::sat_round<int>(value), 0, 127);
    auto at_most = [v](int hi) { return static_cast<std::uint8_t>(std::min(v, hi)); };
    switch (knob) {
    case 0:
        kbt_ = v != 0;
        break;
    case 1:
        sync_ = v != 0;
        break;
    case 2:
        fixed_ = v != 0;
        break;
    case 3:
        coarse_ = at_most(31);
        break;
    case 4:
        fine_ = at_most(99);
        break;
    case 5:
        detune_ = at_most(14);
        break;
    case 6:
        key_vel_ = std::min(v, 7) / 7.0;
        break;
    case 7:
        rate_scale_ = std::min(v, 7) / 8.0;
        break;
    case 8:
    case 10:
    case 12:
    case 14:
        // Rates sit on even knobs and levels on odd ones: knob 12 is rates_[2], knob 13
        // levels_[2]. Values above 99 are capped where they are used.
        rates_[(knob - 8) / 2] = static_cast<std::uint8_t>(v);
        break;
    case 9:
    case 11:
    case 13:
    case 15:
        levels_[(knob - 9) / 2] = static_cast<std::uint8_t>(v);
        break;
    case 16:
        amod_ = std::min(v, 7) / 7.0;
        break;
    case 17:
        // Keys count from note 64 as 0, so a knob of 47 puts the break point at note 64.
        break_point_ = std::min(v, 99) - 47.0;
        break;
    case 18:
        l_curve_ = at_most(3);
        break;
    case 19:
        l_depth_ = std::min(v, 99);
        break;
    case 20:
        r_curve_ = at_most(3);
        break;
    case 21:
        r_depth_ = std::min(v, 99);
        break;
    case 22:
        level_ = at_most(99);
        break;
    case 23:
        on_ = v != 0;
        break;
    case 24:
        kbg_ = v != 0;
        break;
    default:
        break;
    }
}

void Operator::run_envelope(double key, double rate) {
    // Sustain and idle hold env_ where it is.
    if (stage_ != Stage::running)
        return;
    if (!(key == memo_.env_key && rate == memo_.env_rate && segment_ == memo_.env_segment)) {
        int r = std::min<int>(rates_[segment_], 99);
        memo_.target = 125.0 * level_curve(levels_[segment_]);
        double rs = std::floor(numeric::clamp((key + 64.0) / 3.0 - 7.0, 0.0, 31.0));
        // With key 0, r = 50 and rate_scale_ 0.875, the parts are 32 and 14 * 0.875 = 12.25, so qr
        // is 44. At 44.1 kHz inc is then 4 * 2^11 / 2^19 = 0.015625 a sample. Four steps of qr
        // double the speed.
        int qr = static_cast<int>(
            numeric::clamp(std::floor(41.0 * r / 64.0) + rs * rate_scale_, 0.0, 63.0));
        memo_.inc = (4 + qr % 4) * std::ldexp(1.0, qr / 4) * 44100.0 * std::ldexp(1.0, -19) / rate;
        memo_.env_key = key;
        memo_.env_rate = rate;
        memo_.env_segment = segment_;
    }
    const double target = memo_.target;
    const double inc = memo_.inc;
    if (target > env_) {
        // A rise starts at 52.8 at the lowest, so a target below that is reached in one sample.
        // The slope shrinks from 10.4 * inc at 52.8 to 1.375 * inc at 125 and never reaches 0, so
        // the target is always met.
        double c = std::max(env_, 52.8);
        double next = c + (17.0 - c / 8.0) * inc;
        env_ = next >= target ? target : next;
    } else {
        env_ = std::max(target, env_ - inc);
    }
    // Exact equality works because both branches above assign the target itself. Segments 0 and 1
    // run on, 2 ends in sustain, and 3, the release, ends in idle.
    if (env_ == target) {
        if (segment_ < 2)
            ++segment_;
        else
            stage_ = segment_ == 2 ? Stage::sustain : Stage::idle;
    }
}

// Curves 0 and 3 are linear, 1 and 2 exponential; 0 and 1 lower the level, 2 and 3 raise it.
// Twelve keys above the break point at depth 99 on curve 0, group is 4 and the result about -31.8.
double Operator::key_scaling(double key) const {
    double o = key - break_point_;
    bool right = o >= 0.0;
    double depth = right ? r_depth_ : l_depth_;
    std::uint8_t curve = right ? r_curve_ : l_curve_;
    // 32 is the last index of exp_scale; fmin() also returns it for a NaN key.
    int group = numeric::sat_cast<int>(std::fmin(std::floor(std::fabs(o) / 3.0), 32.0));
    double ks = (curve == 0 || curve == 3) ? depth * group * 329.0 / 4096.0
                                           : depth * exp_scale[group] / 32.0;
    return curve <= 1 ? -ks : ks;
}

void Operator::prepare_frequency() {
    double base;
    // Fixed, coarse 2 and fine 50 give 100 * 10^0.5, about 316 Hz. Otherwise coarse is a multiple
    // of 329.63 Hz, with 0 standing for one half.
    if (fixed_)
        base = decades[coarse_ % 4] * std::pow(10.0, fine_ / 100.0);
    else
        base = (coarse_ == 0 ? 164.81377845 : coarse_ * 329.6275569) * (1.0 + fine_ / 100.0);
    // Detune 7 is the centre, and a step is one cent.
    memo_.base = base * std::exp2((detune_ - 7) / 1200.0);
}

namespace {

// The octaves of the pitch input and the voice's pitch (the latter with key
// tracking): 256 semitones to a unit of input.
double octaves(float pitch_in, float pitch, bool kbt) {
    return (256.0 * pitch_in + (kbt ? 256.0 * pitch : 0.0)) * (1.0 / 12.0);
}

} // namespace

inline double Operator::frequency(float pitch_in, float pitch) {
    if (std::isnan(memo_.base))
        prepare_frequency();
    return memo_.base * common::exp2(octaves(pitch_in, pitch, kbt_));
}

// Advances the gate and envelope state by one frame, so it must run exactly once per frame, in
// order.
inline Operator::Level Operator::level_step(float gate_in, float key_in, float am_in, float vel_in,
                                            float gate_ctx, const Context& ctx) {
    double key = note_connected_ ? 256.0 * key_in : ctx.note - 64.0;
    bool gate = gate_in > 0.0f || (kbg_ && gate_ctx > 0.5f);
    bool restart = false;
    // A new gate restarts the segments from the present env_, not from 0, and resets the phase
    // only with sync_. A falling gate jumps to segment 3 from whichever one was running.
    if (gate && !gate_was_on_) {
        stage_ = Stage::running;
        segment_ = 0;
        restart = sync_;
    } else if (!gate && gate_was_on_ && stage_ != Stage::idle) {
        stage_ = Stage::running;
        segment_ = 3;
    }
    gate_was_on_ = gate;
    run_envelope(key, ctx.rate);

    if (!(key == memo_.scaling_key)) {
        memo_.scaling = key_scaling(key);
        memo_.scaling_key = key;
    }
    if (std::isnan(memo_.out_level))
        memo_.out_level = 125.0 * (level_curve(level_) - 1.0);
    double vel = numeric::clamp(4.0 * vel_in, 0.0, 1.0);
    // Eight units double the amplitude. Envelope and level at full, with no scaling and full
    // velocity, total 0 and give 1; at key_vel_ 1, zero velocity takes off 56, a factor of 2^-7.
    double total = (env_ - 125.0) + memo_.out_level + memo_.scaling - 56.0 * key_vel_ * (1.0 - vel);
    if (!(total == memo_.total)) {
        memo_.level = std::exp2(total / 8.0);
        memo_.total = total;
    }
    // With amod_ at 1, am = 1 keeps the gain, 0 halves it and -1 silences it.
    double am = numeric::clamp(4.0 * am_in, -1.0, 1.0);
    double gain = memo_.level * (1.0 - 0.5 * amod_ * (1.0 - am));
    // Below this gain the amplitude becomes exactly 0, which sample_of() tests for; a full gain
    // comes out as 0.25.
    const bool sounding = on_ && gain > 1e-6;
    return {sounding ? 0.25 * gain : 0.0, restart};
}

inline double Operator::frequency_at(float pitch_in, float pitch) {
    if (!(pitch_in == memo_.pitch_in && pitch == memo_.pitch)) {
        memo_.f = frequency(pitch_in, pitch);
        memo_.pitch_in = pitch_in;
        memo_.pitch = pitch;
    }
    return memo_.f;
}

namespace {

// The phase's step at frequency f; the rate input is not below 0 and NaN gives 0.
double phase_step(float rate_in, double f, double per_sample) {
    // An input of 0.125 runs the phase at f itself.
    const double r = 8.0 * rate_in;
    const double speed = r > 0.0 ? r : 0.0;
    return speed * f * per_sample;
}

// A restart still adds the step, so the first phase after it is one step past 0.
double next_phase(double phase, double step, bool restart) {
    return legacy::frac((restart ? 0.0 : phase) + step);
}

// The sine's phase in turns: eight turns of modulation either way at full input.
double turns(double phase, float fm) {
    return phase + 8.0 * fm;
}

float sample_of(double amp, double sine) {
    return amp != 0.0 ? static_cast<float>(legacy::clip(amp * sine)) : 0.0f;
}

// The same for two frames side by side.
lanes::D samples_of(lanes::D amp, lanes::D sine) {
    const lanes::D v = amp * sine;
    const lanes::D bottom = lanes::D{} - 1.0, top = lanes::D{} + legacy::clip_hi;
    const lanes::D low = lanes::select(v >= -1.0, v, bottom);
    return lanes::select(amp != 0.0, lanes::select(low <= top, low, top), lanes::D{});
}

} // namespace

void Operator::tick(std::span<const float> in, std::span<float> out, const Context& ctx) {
    const Level l = level_step(in[2], in[3], in[4], in[5], ctx.gate, ctx);
    const double step = phase_step(in[0], frequency_at(in[6], ctx.pitch), 1.0 / ctx.rate);
    // The phase moves before the sine is taken, so level_step() has to run first to supply the
    // restart.
    phase_ = next_phase(phase_, step, l.restart);
    out[0] = sample_of(l.amp, common::sine_of_turns(turns(phase_, in[1])));
}

namespace {

// Whether every one of the n values equals the first (NaN equals nothing),
// four at a time, leaving at the first sixteen that differ.
bool steady(const float* v, std::size_t n) {
    // A NaN in v[0] marks all lanes as different from the start. v[0] is read at once, so n must
    // be at least 1.
    const lanes::F first = lanes::splat(v[0]);
    lanes::I differ = first != first;
    std::size_t i = 0;
    while (i + 4 * lanes::width <= n) {
        for (std::size_t end = i + 4 * lanes::width; i < end; i += lanes::width) {
            lanes::F four;
            std::memcpy(&four, v + i, sizeof four);
            differ |= four != first;
        }
        if (lanes::any(differ))
            return false;
    }
    bool any = false;
    for (; i < n; ++i)
        any |= v[i] != v[0];
    return !any && !lanes::any(differ);
}

} // namespace

// Needs n from 1 to max. It fills n gains and phases and leaves phase_ and the envelope as they
// stand after the last frame.
void Operator::prepare_run(const float* const* in, std::size_t n, const float* gates,
                           const float* pitches, const Context& ctx, double* amp, double* phases) {
    // In passes, each as short as can be, so that the long waits of one frame
    // overlap with the next frames' work: the frequencies, the phase's steps,
    // the envelope, then the phase alone.
    constexpr std::size_t max = module::Frames::max;
    // Zeroed only to tell the compiler that exp2s() reads nothing unwritten.
    std::array<double, max> f, step{};
    std::array<bool, max> restart;
    if (steady(in[6], n) && steady(pitches, n)) {
        std::fill_n(f.begin(), n, frequency_at(in[6][0], pitches[0]));
    } else {
        // Side by side, the pitch moving every frame (a vibrato).
        if (std::isnan(memo_.base))
            prepare_frequency();
        const double base = memo_.base;
        const bool kbt = kbt_;
        const float* pitch_in = in[6];
        // step is borrowed for the octaves here and overwritten with the real steps below.
        for (std::size_t i = 0; i < n; ++i)
            step[i] = octaves(pitch_in[i], pitches[i], kbt);
        common::exp2s(step.data(), f.data(), n);
        for (std::size_t i = 0; i < n; ++i)
            f[i] = base * f[i];
    }
    const double per_sample = 1.0 / ctx.rate;
    for (std::size_t i = 0; i < n; ++i)
        step[i] = phase_step(in[0][i], f[i], per_sample);
    std::size_t i = 0;
    // Past its first frame, a run whose gate, key, velocity and amplitude
    // stay, with the envelope still, has the first frame's gain throughout.
    const Level first = level_step(in[2][0], in[3][0], in[4][0], in[5][0], gates[0], ctx);
    amp[0] = first.amp;
    restart[0] = first.restart;
    // Skipping level_step() is sound here because steady gates bring no edge and a still envelope
    // doesn't move, so the calls would change no state. The check follows frame 0, which may
    // itself have started a segment.
    if (stage_ != Stage::running && steady(in[2], n) && steady(in[3], n) && steady(in[4], n) &&
        steady(in[5], n) && steady(gates, n)) {
        std::fill_n(amp + 1, n - 1, first.amp);
        std::fill_n(restart.begin() + 1, n - 1, false);
        i = n;
    }
    // Frame 0 is already done, and level_step() must not see it twice.
    for (i = std::max<std::size_t>(i, 1); i < n; ++i) {
        const Level l = level_step(in[2][i], in[3][i], in[4][i], in[5][i], gates[i], ctx);
        amp[i] = l.amp;
        restart[i] = l.restart;
    }
    double phase = phase_;
    for (std::size_t j = 0; j < n; ++j)
        phases[j] = phase = next_phase(phase, step[j], restart[j]);
    phase_ = phase;
}

void Operator::tick_frames(std::span<const float* const> in, std::span<float* const> out,
                           const module::Frames& frames, const Context& ctx) {
    constexpr std::size_t max = module::Frames::max;
    std::array<double, max> amp, arg, sine;
    std::array<const float*, 7> at;
    // The local arrays hold max frames, so longer runs go in chunks, with the phase and envelope
    // carried in the members.
    for (std::size_t begin = 0; begin < frames.count; begin += max) {
        const std::size_t n = std::min(frames.count - begin, max);
        for (std::size_t j = 0; j < at.size(); ++j)
            at[j] = in[j] + begin;
        prepare_run(at.data(), n, frames.gates.data() + begin, frames.pitches.data() + begin, ctx,
                    amp.data(), arg.data());
        const float* fm = at[1];
        for (std::size_t j = 0; j < n; ++j)
            arg[j] = turns(arg[j], fm[j]);
        // The sines side by side, then the samples two frames at a time.
        common::sines_of_turns(arg.data(), sine.data(), n);
        float* to = out[0] + begin;
        const std::size_t pairs = n / 2 * 2;
        for (std::size_t j = 0; j < pairs; j += 2) {
            lanes::D a, s;
            std::memcpy(&a, amp.data() + j, sizeof a);
            std::memcpy(&s, sine.data() + j, sizeof s);
            const lanes::D v = samples_of(a, s);
            to[j] = static_cast<float>(v[0]);
            to[j + 1] = static_cast<float>(v[1]);
        }
        for (std::size_t j = pairs; j < n; ++j)
            to[j] = sample_of(amp[j], sine[j]);
    }
}

// The count must be 1 to Frames::max, as in prepare_run(). Inputs other than in[1] must already
// hold the whole run; afterwards phase_ stands at its end.
void Operator::begin_frames(std::span<const float* const> in, const module::Frames& frames,
                            const Context& ctx) {
    prepare_run(in.data(), frames.count, frames.gates.data(), frames.pitches.data(), ctx,
                run_amp_.data(), run_phase_.data());
}

// Reads the FM input only now, so that in[1][f] can be written after begin_frames(), for instance
// from samples of earlier frames. It changes no state, and f must lie within the prepared run.
void Operator::end_frame(std::size_t f, std::span<const float* const> in,
                         std::span<float* const> out) {
    out[0][f] = sample_of(run_amp_[f], common::sine_of_turns(turns(run_phase_[f], in[1][f])));
}

} // namespace rovivev::modules::osc::fm_operator
