#pragma once

// Legacy level shapers: range conversion, keyboard level scaling, min and max.

#include "modules/common/frames_by_tick.hpp"
#include "rovivev/module.hpp"

namespace rovivev::modules::level {

namespace lev_conv {

// Knobs 0 "OutType" (0..5), 1 "InType" (0..2): out = scale x in + offset.
class LevConv final : public module::Module {
public:
    std::size_t n_in() const override { return 1; }
    std::size_t n_out() const override { return 1; }
    void tick(std::span<const float> in, std::span<float> out, const Context& ctx) override;
    KEL_TICKS_FRAMES;
    void set_param(std::size_t knob, float value) override;

private:
    unsigned out_type_ = 4;
    unsigned in_type_ = 0;
};

} // namespace lev_conv

namespace lev_scaler {

// A level that rises or falls with the pitch on each side of a break point.
// Knobs 0 "L", 1 "BP", 2 "R", 3 "KBT" (add the voice's pitch).
class LevScaler final : public module::Module {
public:
    std::size_t n_in() const override { return 2; }
    std::size_t n_out() const override { return 2; }
    void tick(std::span<const float> in, std::span<float> out, const Context& ctx) override;
    KEL_TICKS_FRAMES;
    void set_param(std::size_t knob, float value) override;

private:
    float left_ = 64.0f;
    float break_point_ = 64.0f;
    float right_ = 64.0f;
    bool keyboard_ = true;
};

} // namespace lev_scaler

namespace min_max {

class MinMax final : public module::Module {
public:
    std::size_t n_in() const override { return 2; }
    std::size_t n_out() const override { return 2; }
    void tick(std::span<const float> in, std::span<float> out, const Context& ctx) override;
    KEL_TICKS_FRAMES;
};

} // namespace min_max

} // namespace rovivev::modules::level
