#pragma once

// Four formant resonators gliding between three chosen vowels: the legacy
// vowel filter.

#include "modules/common/frames_by_tick.hpp"
#include "rovivev/module.hpp"

#include <array>
#include <cmath>

namespace rovivev::modules::filter::flt_voice {

namespace vowels {

// One formant at 96 kHz: frequency coefficient 2 pi f / 96000 and linear gain.
struct Formant {
    float w;
    float g;
};
using Vowel = std::array<Formant, 4>;

// A, E, I, O, U, Y, AA, AE, OE. Built at static initialisation, then only read.
extern const std::array<Vowel, 9> FORMANTS;

} // namespace vowels

class FltVoice final : public module::Module {
public:
    std::size_t n_in() const override { return 3; }
    std::size_t n_out() const override { return 1; }
    void tick(std::span<const float> in, std::span<float> out, const Context& ctx) override;
    KEL_TICKS_FRAMES;
    void set_param(std::size_t knob, float value) override;
    void knob_moves(std::span<const float> in, const Context& ctx,
                    module::KnobReport report) override;

    // Frequency coefficient and gain of formant i as last computed.
    float k(std::size_t i) const { return k_[i]; }
    float g(std::size_t i) const { return g_[i]; }

private:
    struct Resonator {
        float lp = 0.0f;
        float bp = 0.0f;
    };

    std::array<unsigned, 3> vowel_ = {0, 1, 2};
    std::array<Resonator, 4> res_{};
    float level_ = 0.24559101f;
    float nav_ = 0.0f;
    float nav_mod_ = 0.0f;
    float freq_ = 0.0f;
    float freq_mod_ = 0.0f;
    float q_ = 0.036670711f;
    std::array<float, 4> k_{};
    std::array<float, 4> g_{};
    float cached_p_ = NAN;
    float cached_s_ = NAN;
    float cached_rate_ = 0.0f;
    bool on_ = true;
};

} // namespace rovivev::modules::filter::flt_voice
