#pragma once

// "EnvADDSR": attack, two decays towards two break levels and a release, on the
// segment engine. "SusPlac" chooses which break level sustains.

#include "modules/common/frames_by_tick.hpp"
#include "modules/env/seg_env.hpp"
#include "rovivev/module.hpp"

namespace rovivev::modules::env::env_addsr {

class EnvAddsr final : public module::Module {
public:
    EnvAddsr();
    std::size_t n_in() const override { return 3; }
    std::size_t n_out() const override { return 2; }
    void tick(std::span<const float> in, std::span<float> out, const Context& ctx) override;
    KEL_TICKS_FRAMES;
    void set_param(std::size_t knob, float value) override;
    void reset() override { env_.reset(); }

private:
    seg_env::SegEnv<4> env_;
};

} // namespace rovivev::modules::env::env_addsr
