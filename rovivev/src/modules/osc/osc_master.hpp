/*
 * Declares a pitch source that holds four settings and no running state, so it needs neither a
 * reset nor any per-sample memory.
 */
#pragma once

#include "modules/common/frames_by_tick.hpp"
#include "modules/legacy/conventions.hpp"
#include "rovivev/module.hpp"

namespace rovivev::modules::osc::osc_master {

// Makes no sound: a legacy pitch signal for other oscillators.
class OscMaster final : public module::Module {
public:
    std::size_t n_in() const override { return 2; }
    std::size_t n_out() const override { return 1; }
    void tick(std::span<const float> in, std::span<float> out, const Context& ctx) override;
    KEL_TICKS_FRAMES;
    void set_param(std::size_t knob, float value) override;
    void knob_moves(std::span<const float> in, const Context& ctx,
                    module::KnobReport report) override;

private:
    // tick subtracts 64 from both tuning knobs, so these defaults add nothing and the output
    // starts as keyboard pitch plus inputs.
    float coarse_ = 64.0f;
    float fine_ = 64.0f;
    bool kbt_ = true;
    float pitch_mod_ = 0.0f;
};

} // namespace rovivev::modules::osc::osc_master
