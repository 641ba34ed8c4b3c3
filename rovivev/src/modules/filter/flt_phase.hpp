/*
 * Keeps the state of the all-pass chain, the knob values and a cached coefficient that is
 * recomputed when the Freq knob, key tracking or key changes. The sample rate is no part of that
 * cache, since tick corrects for it afterwards.
 */
#pragma once

// A chain of one to six all-pass stages mixed with the dry signal, with
// feedback: the legacy phase filter.

#include "modules/common/frames_by_tick.hpp"
#include "rovivev/module.hpp"

#include <array>
#include <cmath>

namespace rovivev::modules::filter::flt_phase {

class FltPhase final : public module::Module {
public:
    std::size_t n_in() const override { return 5; }
    std::size_t n_out() const override { return 1; }
    void tick(std::span<const float> in, std::span<float> out, const Context& ctx) override;
    KEL_TICKS_FRAMES;
    void set_param(std::size_t knob, float value) override;
    void knob_moves(std::span<const float> in, const Context& ctx,
                    module::KnobReport report) override;

private:
    struct Stage {
        float s1 = 0.0f;
        float s2 = 0.0f;
    };

    unsigned notches_ = 3;
    unsigned type_ = 0;
    float k0_ = 0.0f;
    // NaN equals nothing, so the first tick is bound to fill the cache.
    float cached_freq_ = NAN;
    float cached_kbt_ = NAN;
    float cached_key_ = NAN;
    // Stages past notches_ are skipped and keep their state until they are used again.
    std::array<Stage, 6> stages_{};
    float freq_mod_ = 0.0f;
    float freq_ = 64.0f;
    float spread_mod_ = 0.0f;
    float fb_ = 0.0f;
    float spread_ = 0.5f;
    float level_ = 1.0f;
    float fb_mod_ = 0.0f;
    float kbt_ = 0.0f;
    float feedback_ = 0.0f;
    bool on_ = true;
};

} // namespace rovivev::modules::filter::flt_phase
