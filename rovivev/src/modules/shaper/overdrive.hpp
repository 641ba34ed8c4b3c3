#pragma once

#include "modules/common/frames_by_tick.hpp"
#include "rovivev/module.hpp"

namespace rovivev::modules::shaper::overdrive {

// A polynomial overdrive with four types, optional asymmetry and a
// DC-blocking output filter.
class Overdrive final : public module::Module {
public:
    std::size_t n_in() const override { return 2; }
    std::size_t n_out() const override { return 1; }
    void tick(std::span<const float> in, std::span<float> out, const Context& ctx) override;
    KEL_TICKS_FRAMES;
    void set_param(std::size_t knob, float value) override;
    void reset() override { s1_ = s2_ = s3_ = 0.0f; }
    void knob_moves(std::span<const float> in, const Context& ctx,
                    module::KnobReport report) override;

private:
    unsigned type_ = 0;
    float drive_mod_ = 0.0f;
    float drive_ = 0.0f;
    float s1_ = 0.0f;             // the last shaped value
    float s2_ = 0.0f, s3_ = 0.0f; // the output filter
    bool on_ = true;
    bool asymmetric_ = false;
};

} // namespace rovivev::modules::shaper::overdrive
