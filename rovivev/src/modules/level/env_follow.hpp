/*
 * Converts each input sample to fixed point, steps a shared Follower with it and outputs the
 * resulting level as a float. The follower carries its state from tick to tick, so samples must
 * arrive in order.
 */
#pragma once

// The legacy envelope follower.

#include "modules/common/frames_by_tick.hpp"
#include "modules/common/level_law.hpp"
#include "rovivev/module.hpp"

namespace rovivev::modules::level::env_follow {

using Follower = common::Follower;

// Knobs 0 "Attack", 1 "Release".
class EnvFollow final : public module::Module {
public:
    std::size_t n_in() const override { return 1; }
    std::size_t n_out() const override { return 1; }
    void tick(std::span<const float> in, std::span<float> out, const Context& ctx) override {
        follower_.step(common::to_fix(in[0]), ctx.rate);
        out[0] = common::from_fix(follower_.level());
    }
    KEL_TICKS_FRAMES;
    void set_param(std::size_t knob, float value) override {
        if (knob == 0)
            follower_.set_attack(value);
        else if (knob == 1)
            follower_.set_release(value);
    }

private:
    Follower follower_{0.0f, 20.0f};
};

// inline lets this definition sit in a header that several sources include.
inline KEL_FRAMES_BY_TICK(EnvFollow, 1, 1)

} // namespace rovivev::modules::level::env_follow
