#pragma once

// "EnvMulti": four free levels and times on the segment engine. "SusPlac"
// chooses the segment that sustains (3: none, the envelope runs through).

#include "modules/common/frames_by_tick.hpp"
#include "modules/env/seg_env.hpp"
#include "rovivev/module.hpp"

namespace rovivev::modules::env::env_multi {

class EnvMulti final : public module::Module {
public:
    EnvMulti();
    std::size_t n_in() const override { return 3; }
    std::size_t n_out() const override { return 2; }
    void tick(std::span<const float> in, std::span<float> out, const Context& ctx) override;
    KEL_TICKS_FRAMES;
    void set_param(std::size_t knob, float value) override;
    void reset() override { env_.reset(); }

private:
    seg_env::SegEnv<4> env_;
};

} // namespace rovivev::modules::env::env_multi
