#pragma once

#include "modules/common/frames_by_tick.hpp"
#include "rovivev/module.hpp"

#include <array>
#include <cstdint>
#include <limits>

namespace rovivev::modules::filter::flt_classic {

// The cutoff factor of a Freq knob value (0..127), for the 96 kHz reference.
float cutoff_factor_of(float freq);

// The stages' pole and the feedback gain between them, of a cutoff factor w
// moved by st semitones, at a sample rate.
struct Pole {
    float c = 0.0f;
    float g = 0.0f;
};
Pole pole_of(float st, float w, float rate);

// A four-pole ladder with soft input saturation and a roll-off choice.
class FltClassic final : public module::Module {
public:
    std::size_t n_in() const override { return 3; }
    std::size_t n_out() const override { return 1; }
    void tick(std::span<const float> in, std::span<float> out, const Context& ctx) override;
    KEL_TICKS_FRAMES;
    bool ticks_voices() const override { return true; }
    bool tick_voices(std::span<Module* const> voices,
                     std::span<const module::VoiceRun> runs) override;
    void set_param(std::size_t knob, float value) override;
    void knob_moves(std::span<const float> in, const Context& ctx,
                    module::KnobReport report) override;

    float cutoff_factor() const { return w_; }
    float resonance() const { return r_; }

private:
    // pole_of(st, w_, rate), recomputed only when st or the rate moves: a
    // held cutoff costs no exponential.
    Pole pole(float st, float rate) {
        if (!(st == pole_st_ && rate == pole_rate_)) {
            pole_ = pole_of(st, w_, rate);
            pole_st_ = st;
            pole_rate_ = rate;
        }
        return pole_;
    }

    std::array<float, 4> y_{};
    float w_ = cutoff_factor_of(75.0f); // 0.03424001
    float mod_lev_ = 0.0f;
    float kbt_ = 0.0f; // 0..4, not divided
    float r_ = 0.0f;
    std::uint8_t roll_ = 2;
    bool on_ = true;
    Pole pole_;
    float pole_st_ = std::numeric_limits<float>::quiet_NaN();
    float pole_rate_ = std::numeric_limits<float>::quiet_NaN();
};

} // namespace rovivev::modules::filter::flt_classic
