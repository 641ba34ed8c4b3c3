#pragma once

// The two shape oscillators: thin wrappers round the shared core, differing in
// their knob order and in how the wave is chosen.

#include "modules/common/frames_by_tick.hpp"
#include "modules/osc/shp.hpp"

namespace rovivev::modules::osc::osc_shp_a {

// Six shape types through a Wave knob.
class OscShpA final : public module::Module {
public:
    std::size_t n_in() const override { return 5; }
    std::size_t n_out() const override { return 1; }
    void tick(std::span<const float> in, std::span<float> out, const Context& ctx) override;
    KEL_TICKS_FRAMES;
    void set_param(std::size_t knob, float value) override;
    void reset() override { core_.reset(); }
    void knob_moves(std::span<const float> in, const Context& ctx,
                    module::KnobReport report) override {
        core_.knob_moves(in, ctx, 7, report);
    }

private:
    shp::ShpOsc core_;
    std::uint8_t wave_ = 0;
};

} // namespace rovivev::modules::osc::osc_shp_a

namespace rovivev::modules::osc::osc_shp_b {

// All eight shape types through a Wave mode.
class OscShpB final : public module::Module {
public:
    std::size_t n_in() const override { return 5; }
    std::size_t n_out() const override { return 1; }
    void tick(std::span<const float> in, std::span<float> out, const Context& ctx) override {
        out[0] = core_.tick(wave_, in, ctx);
    }
    KEL_TICKS_FRAMES;
    void set_param(std::size_t knob, float value) override;
    void set_mode(std::size_t mode, std::uint8_t value) override {
        if (mode == 0)
            wave_ = value < 7 ? value : 7;
    }
    void reset() override { core_.reset(); }
    void knob_moves(std::span<const float> in, const Context& ctx,
                    module::KnobReport report) override {
        core_.knob_moves(in, ctx, 6, report);
    }

private:
    shp::ShpOsc core_;
    std::uint8_t wave_ = 0;
};

inline KEL_FRAMES_BY_TICK(OscShpB, 5, 1)

} // namespace rovivev::modules::osc::osc_shp_b
