#pragma once

// "EnvAHD": attack, hold and decay on the segment engine. The gate only
// triggers; a release changes nothing.

#include "modules/common/frames_by_tick.hpp"
#include "modules/env/seg_env.hpp"
#include "rovivev/module.hpp"

namespace rovivev::modules::env::env_ahd {

class EnvAhd final : public module::Module {
public:
    EnvAhd();
    std::size_t n_in() const override { return 3; }
    std::size_t n_out() const override { return 2; }
    void tick(std::span<const float> in, std::span<float> out, const Context& ctx) override;
    KEL_TICKS_FRAMES;
    void set_param(std::size_t knob, float value) override;
    void reset() override { env_.reset(); }

private:
    seg_env::SegEnv<3> env_;
};

} // namespace rovivev::modules::env::env_ahd
