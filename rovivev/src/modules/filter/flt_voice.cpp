/*
 * Imitates vowels with four resonators in parallel, each tuned to one formant. A navigation
 * control glides between three chosen vowels and a second control shifts all formants together.
 * tick recomputes the coefficients k_ and gains g_ only when the rate or a control has moved, and
 * set_param forces that by clearing the cached rate. The resonators then run on every sample while
 * the filter is on.
 */
#include "modules/filter/flt_voice.hpp"

#include "modules/legacy/conventions.hpp"

#include <numbers>

namespace rovivev::modules::filter::flt_voice {

using legacy::clip;
using legacy::clip_hi;

namespace vowels {

namespace {

// Quarter tones from 440 Hz and gains in dB of the four formants.
struct Entry {
    signed char q;
    double db;
};
constexpr Entry table[9][4] = {
    {{12, 0}, {25, -3.9}, {59, -5.7}, {66, -8}},    // A
    {{-8, 0}, {56, -3.9}, {64, -5.7}, {72, -8}},    // E
    {{-16, 0}, {59, -3.9}, {72, -5.7}, {75, -8}},   // I
    {{-11, 0}, {14, -3.9}, {59, -27}, {70, -33.2}}, // O
    {{-11, 0}, {46, -3.9}, {57, -5.7}, {69, -8}},   // U
    {{-18, 0}, {53, -3.9}, {62, -5.7}, {70, -8}},   // Y
    {{-3, 0}, {16, -3.9}, {59, -19}, {70, -41.3}},  // AA
    {{20, 0}, {47, -3.9}, {60, -5.7}, {72, -8}},    // AE
    {{2, 0}, {45, -3.9}, {58, -5.7}, {72, -8}},     // OE
};

std::array<Vowel, 9> build() {
    std::array<Vowel, 9> v{};
    for (std::size_t i = 0; i < 9; ++i)
        for (std::size_t f = 0; f < 4; ++f) {
            // 24 quarter tones make an octave, so q = 12 gives 440 * sqrt(2) = 622.25 Hz and a
            // coefficient of 0.0407.
            const double hz = 440.0 * std::exp2(table[i][f].q / 24.0);
            v[i][f] = {static_cast<float>(2.0 * std::numbers::pi * hz / 96000.0),
                       static_cast<float>(std::pow(10.0, table[i][f].db / 20.0))};
        }
    return v;
}

} // namespace

const std::array<Vowel, 9> FORMANTS = build();

} // namespace vowels

void FltVoice::set_param(std::size_t knob, float value) {
    switch (knob) {
    case 0:
    case 1:
    case 2:
        // The limit of 8 keeps the index inside the nine vowels, which tick reads without a check.
        vowel_[knob] = legacy::byte_max(value, 8);
        break;
    case 3:
        level_ = 0.5f * osc::amount_curve(value);
        break;
    case 4:
        // Knob 127 is set to 0.125 because the formula would stop at 63/512; tick's factor of 8
        // then brings it to full scale.
        nav_ = value >= 127.0f ? 0.125f : (value - 64.0f) / 512.0f;
        break;
    case 5:
        nav_mod_ = value;
        break;
    case 6:
        freq_ = value >= 127.0f ? 0.125f : (value - 64.0f) / 512.0f;
        break;
    case 7:
        freq_mod_ = value;
        break;
    case 8: {
        // Damping falls as the knob rises: r is 0.363 at 0 and 0.1915 at 64, whose square is the
        // default q_.
        const float r = value >= 127.0f ? 0.01999998f : 0.362992f - 0.342992f * value / 128.0f;
        q_ = r * r;
        break;
    }
    case 9:
        on_ = legacy::flag(value);
        break;
    default:
        // Leaves before the cache is cleared, since an unknown knob changes nothing.
        return;
    }
    cached_rate_ = 0.0f; // any knob change recomputes the formants
}

void FltVoice::tick(std::span<const float> in, std::span<float> out, const Context& ctx) {
    // The resonators are not run while off, so they resume from their old state.
    if (!on_) {
        out[0] = clip(in[0]);
        return;
    }
    const float p = clip(8.0f * (nav_ + nav_mod_ * in[1]));
    // The shift is held within 32 semitones either way.
    const float s = 32.0f * clip(8.0f * (freq_ + freq_mod_ * in[2]));
    if (!(ctx.rate == cached_rate_ && p == cached_p_ && s == cached_s_)) {
        const vowels::Vowel& v1 = vowels::FORMANTS[vowel_[0]];
        const vowels::Vowel& v2 = vowels::FORMANTS[vowel_[1]];
        const vowels::Vowel& v3 = vowels::FORMANTS[vowel_[2]];
        const float shift = std::exp2(s / 12.0f);
        for (std::size_t i = 0; i < 4; ++i) {
            // p = 0 gives the second vowel, -1 the first, and values toward +1 approach the third.
            // Frequency and gain are interpolated linearly, not in semitones or dB.
            const float w =
                p >= 0.0f ? v2[i].w + p * (v3[i].w - v2[i].w) : v2[i].w + p * (v2[i].w - v1[i].w);
            const float g =
                p >= 0.0f ? v2[i].g + p * (v3[i].g - v2[i].g) : v2[i].g + p * (v2[i].g - v1[i].g);
            const float kk = std::fmin(clip_hi, w * shift);
            if (ctx.rate == 96000.0f) {
                k_[i] = kk;
            } else {
                // The coefficient belongs to 96 kHz, so its angle is rescaled for other rates; the
                // bounds 1.5 and 1.9 limit the result at low rates.
                const double angle = std::fmin(std::asin(kk / 2.0) * 96000.0 / ctx.rate, 1.5);
                k_[i] = static_cast<float>(std::fmin(1.9, 2.0 * std::sin(angle)));
            }
            g_[i] = clip(g * level_);
        }
        cached_rate_ = ctx.rate;
        cached_p_ = p;
        cached_s_ = s;
    }

    const float x = in[0];
    std::array<float, 4> lp{};
    std::array<float, 4> bp{};
    for (std::size_t i = 0; i < 4; ++i) {
        Resonator& r = res_[i];
        // The order matters: low uses the old band, high uses the new low, and band uses the new
        // high.
        lp[i] = r.lp + k_[i] * r.bp;
        const float hp = clip(g_[i] * x - lp[i] - q_ * r.bp);
        bp[i] = r.bp + k_[i] * hp;
        r.lp = clip(lp[i]);
        r.bp = clip(bp[i]);
    }
    // The first formant is taken from the low-pass side, so frequencies under it pass too; the
    // others are band-pass. Each partial sum is clipped, so the order of addition affects loud
    // signals.
    out[0] = clip(clip(clip(clip(lp[0]) + bp[1]) + bp[2]) + bp[3]);
}

KEL_FRAMES_BY_TICK(FltVoice, 3, 1)

void FltVoice::knob_moves(std::span<const float> in, const Context&, module::KnobReport report) {
    // A knob step is 1/512 of nav_, so the modulation is multiplied by 512.
    report(4, 1, 512.0f * nav_mod_ * in[1]);
    report(6, 2, 512.0f * freq_mod_ * in[2]);
}

} // namespace rovivev::modules::filter::flt_voice
