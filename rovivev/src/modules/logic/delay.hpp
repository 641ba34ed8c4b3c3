#pragma once

// The legacy logic delay: delays the rising edge (mode 0), the falling edge
// (mode 1) or the whole pulse (mode 2) of a logic signal by the logic time law.

#include "modules/common/frames_by_tick.hpp"
#include "modules/logic/timing.hpp"
#include "rovivev/module.hpp"

#include <cstdint>

namespace rovivev::modules::logic::delay {

class Delay final : public module::Module {
public:
    std::size_t n_in() const override { return 2; }
    std::size_t n_out() const override { return 1; }
    void tick(std::span<const float> in, std::span<float> out, const Context& ctx) override;
    KEL_TICKS_FRAMES;
    void set_param(std::size_t knob, float value) override;
    void set_mode(std::size_t mode, std::uint8_t value) override;
    void reset() override;
    void knob_moves(std::span<const float> in, const Context& ctx,
                    module::KnobReport report) override;

private:
    // Times are kept in double: in 32-bit steps of one sample a timer near
    // 100 s would run up to a third too fast or too slow.
    double elapsed_ = 0.0; // seconds since the pulse began
    double pulse_ = 0.0;   // length of the pulse being repeated
    float time_ = 64.0f;
    float time_mod_ = 0.0f;
    double timer_ = 0.0;
    bool fell_ = false;
    bool was_high_ = false;
    bool active_ = false;
    std::uint8_t range_ = 0;
    std::uint8_t mode_ = 0;
    LogicTime law_;
};

} // namespace rovivev::modules::logic::delay
