#include "modules/filter/flt_classic.hpp"

#include "modules/common/voice_lanes.hpp"
#include "modules/filter/pitch.hpp"

#include <cmath>

namespace rovivev::modules::filter::flt_classic {

namespace {

using lanes::F;
using legacy::clip;

// The clip on lanes: a maximum and a minimum agree with the comparisons on
// one float for every v (at -1 and at the top both give the bound; NaN gives
// -1).
F clip_always(F v) {
    return lanes::min(lanes::max(v, lanes::splat(-1.0f)), lanes::splat(legacy::clip_hi));
}

// The same for a stage's value, which is seldom beyond the clip: behind a
// branch the maximum and minimum stay off the chain that runs from frame to
// frame, as the clip's branches do on one float.
F clip(F v) {
    if (!lanes::any(~((v >= -1.0f) & (v <= legacy::clip_hi))))
        return v;
    return clip_always(v);
}

// The lesser and the greater of x and a bound, NaN giving the bound, as
// fmin() and fmax() give them, without a call.
float lesser(float x, float bound) {
    return x < bound ? x : bound;
}
F lesser(F x, float bound) {
    return lanes::min(x, lanes::splat(bound));
}
float greater(float x, float bound) {
    return x > bound ? x : bound;
}
F greater(F x, float bound) {
    return lanes::max(x, lanes::splat(bound));
}

// The stages' pole at the 96 kHz reference rate, of the cutoff factor e
// (moved by the cutoff's semitones).
template <class T> T reference_pole(T e) {
    const T h = lesser(e, 0.69f);
    // A cubic for e^(-2h). It is never -0, where fmax() may take either zero.
    return greater(1.0f - 2.0f * h + 2.0f * h * h - 1.3333334f * h * h * h, 0.0f);
}

// The pole c at another rate.
float at_rate(float c, float rate) {
    return static_cast<float>(std::pow(double(c), legacy::reference_rate / rate));
}

// The gain between the stages, of their pole.
template <class T> T stage_gain(T c) {
    return 0.47f + 0.13f * lesser(2.0f * c, 1.0f);
}

// The semitones of pitch_semitones() for voices in lanes, in its order.
F semitones(F mod, F depth, F pitch, F key, F kbt) {
    const F s = mod * depth + pitch * 0.5f + key * 0.5f * kbt;
    return 128.0f * clip_always(4.0f * s);
}

// What one frame leaves at the stages' taps.
template <class T> struct Taps { T p2, y3, y4; };

// One frame through the four stages (y, updated) of input x, with r8 eight
// times the resonance. The same code runs one voice on floats and several in
// lanes, so that both give the same bits.
template <class T> Taps<T> run_stages(std::array<T, 4>& y, T x, T c, T g, T r8) {
    // Soft saturation of the input with the resonance feedback.
    const T u = clip(x - r8 * y[3]);
    // With u within -1 .. 1 - 2^-23, its cube stays within the clip and a
    // within +-0.27: clips there would never change a value, so there are none.
    const T a = 0.390625f * (u - lesser(u * u, legacy::clip_hi) * u / 3.0f);

    const T y1 = clip(a + c * (y[0] - a));
    const T p1 = y1 + g * y[0];
    const T y2 = clip(p1 + c * (y[1] - clip(p1)));
    const T p2 = y2 + g * y[1];
    const T p3 = p2 + c * (y[2] - clip(p2));
    const T y3 = clip(p3);
    const T y4 = clip(p3 + c * (y[3] - y3));
    y = {y1, y2, y3, y4};
    return {p2, y3, y4};
}

} // namespace

float cutoff_factor_of(float freq) {
    // 1382.3008 = 440 pi: the coefficient of 440 * 2^((v - 60)/12) Hz at 96 kHz.
    return static_cast<float>(
        std::sin(1382.3008 * std::exp2((double(freq) - 60.0) / 12.0) / 96000.0));
}

Pole pole_of(float st, float w, float rate) {
    float c = reference_pole(std::exp2(st / 12.0f) * w);
    if (rate != 96000.0f)
        c = at_rate(c, rate);
    return {c, stage_gain(c)};
}

void FltClassic::tick(std::span<const float> in, std::span<float> out, const Context& ctx) {
    if (!on_) {
        out[0] = clip(in[0]);
        return;
    }
    const Pole p = pole(pitch_semitones(in[1], mod_lev_, in[2], ctx.pitch, kbt_), ctx.rate);
    const Taps<float> t = run_stages(y_, in[0], p.c, p.g, 8.0f * r_);
    out[0] = roll_ == 0 ? clip(t.p2) : roll_ == 1 ? t.y3 : t.y4;
}

KEL_FRAMES_BY_TICK(FltClassic, 3, 1)

bool FltClassic::tick_voices(std::span<Module* const> voices,
                             std::span<const module::VoiceRun> runs) {
    lanes::Voices<FltClassic> v;
    if (!v.take(voices, runs, 3))
        return false;
    for (std::size_t l = 0; l < v.count; ++l)
        if (!v.m[l]->on_ || v.run[l]->ctx->rate != v.run[0]->ctx->rate)
            return false;
    const F depth = v.knob([](const FltClassic& m) { return m.mod_lev_; });
    const F kbt = v.knob([](const FltClassic& m) { return m.kbt_; });
    const F r8 = v.knob([](const FltClassic& m) { return 8.0f * m.r_; });
    const auto roll_is = [&](std::uint8_t r) {
        return lanes::make<lanes::I>([&](std::size_t l) { return v.m[l]->roll_ == r ? -1 : 0; });
    };
    const lanes::I roll0 = roll_is(0), roll1 = roll_is(1);
    std::array<F, 4> y;
    for (std::size_t k = 0; k < 4; ++k)
        y[k] = v.knob([k](const FltClassic& m) { return m.y_[k]; });

    // The pole of each lane, refreshed where its semitones moved: the power
    // of 2 through the library, lane by lane, the rest side by side.
    const float rate = v.run[0]->ctx->rate;
    const F w = v.knob([](const FltClassic& m) { return m.w_; });
    F last_st = lanes::splat(std::numeric_limits<float>::quiet_NaN());
    std::array<float, lanes::width> scale{};
    F c{}, g{};
    for (std::size_t f = 0; f < v.frames; ++f) {
        const F st = semitones(v.input(1, f), depth, v.input(2, f), v.pitch(f), kbt);
        if (lanes::any(st != last_st)) {
            for (std::size_t l = 0; l < v.count; ++l)
                if (!(st[l] == last_st[l]))
                    scale[l] = std::exp2(st[l] / 12.0f);
            const auto lane = [&](const auto& x) {
                return lanes::make<F>([&](std::size_t l) { return x[l < v.count ? l : 0]; });
            };
            c = reference_pole(lane(scale) * w);
            if (rate != 96000.0f) {
                std::array<float, lanes::width> at{};
                for (std::size_t l = 0; l < v.count; ++l)
                    at[l] = at_rate(c[l], rate);
                c = lane(at);
            }
            g = stage_gain(c);
            last_st = st;
        }
        const Taps<F> t = run_stages(y, v.input(0, f), c, g, r8);
        v.output(0, f, lanes::select(roll0, clip(t.p2), lanes::select(roll1, t.y3, t.y4)));
    }
    for (std::size_t l = 0; l < v.count; ++l) {
        FltClassic& m = *v.m[l];
        m.y_ = {y[0][l], y[1][l], y[2][l], y[3][l]};
        // The pole of the last frame, as pole() would have kept it.
        m.pole_ = {c[l], g[l]};
        m.pole_st_ = last_st[l];
        m.pole_rate_ = rate;
    }
    return true;
}

void FltClassic::set_param(std::size_t knob, float v) {
    switch (knob) {
    case 0:
        w_ = cutoff_factor_of(v);
        pole_st_ = std::numeric_limits<float>::quiet_NaN();
        break;
    case 1:
        mod_lev_ = v;
        break;
    case 2:
        kbt_ = v;
        break;
    case 3:
        r_ = numeric::clamp(v, 0.0f, 127.0f) * 137.0f * 256.0f / 8388608.0f;
        break;
    case 4:
        roll_ = legacy::byte_max(v, 2);
        break;
    case 5:
        on_ = legacy::flag(v);
        break;
    default:
        break;
    }
}

void FltClassic::knob_moves(std::span<const float> in, const Context&, module::KnobReport report) {
    report(0, 1, cutoff_move(in[1], mod_lev_));
}

} // namespace rovivev::modules::filter::flt_classic
