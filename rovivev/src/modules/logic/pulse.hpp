#pragma once

// The legacy pulse generator: a pulse of the logic time law after every rising
// (or, in mode 1, falling) edge, restarted by each new edge.

#include "modules/common/frames_by_tick.hpp"
#include "modules/logic/timing.hpp"
#include "rovivev/module.hpp"

#include <cstdint>

namespace rovivev::modules::logic::pulse {

class Pulse final : public module::Module {
public:
    std::size_t n_in() const override { return 2; }
    std::size_t n_out() const override { return 1; }
    void tick(std::span<const float> in, std::span<float> out, const Context& ctx) override;
    KEL_TICKS_FRAMES;
    void set_param(std::size_t knob, float value) override;
    void set_mode(std::size_t mode, std::uint8_t value) override {
        if (mode == 0)
            falling_ = value != 0;
    }
    void knob_moves(std::span<const float> in, const Context& ctx,
                    module::KnobReport report) override;

private:
    double remaining_ = 0.0; // 1 at a trigger, falling to 0 over the pulse
    float time_ = 1.0f;
    float time_mod_ = 0.0f;
    float previous_ = 0.0f;
    std::uint8_t range_ = 0;
    bool falling_ = false;
    LogicTime law_;
};

} // namespace rovivev::modules::logic::pulse
