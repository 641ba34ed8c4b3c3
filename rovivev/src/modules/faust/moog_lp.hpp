#pragma once

// "faust/MoogLP": four-pole Moog-style low-pass with resonance feedback from
// the previous output sample.

#include "modules/faust/rate.hpp"
#include "rovivev/module.hpp"
#include "rovivev/modules/faust/key_inputs.hpp"

namespace rovivev::modules::faust::moog_lp {

class MoogLP final : public module::Module {
public:
    // Allocates its key-input lists; throws std::bad_alloc without memory.
    explicit MoogLP(const Context& ctx);

    std::size_t n_in() const override { return 1; }
    std::size_t n_out() const override { return 1; }
    void tick(std::span<const float> in, std::span<float> out, const Context& ctx) override;
    void set_param(std::size_t knob, float value) override;
    void reset() override;
    void set_connected(std::span<const bool> connected) override { keys_.set_connected(connected); }

private:
    MoogLP(const Context& ctx, const spec::Spec& s);
    void update();

    KeyInputs keys_;
    RateConstants rate_;
    float two_pi_over_fs_;
    // Knobs as set.
    float freq_ = 0.0f;
    float res_ = 0.0f;
    // Derived from the knobs.
    float c_ = 0.0f;
    float c4_ = 0.0f;
    float p_ = 1.0f;
    float q_ = 0.0f;
    // Filter state.
    float s1_ = 0.0f;
    float s2_ = 0.0f;
    float s3_ = 0.0f;
    float s4_ = 0.0f;
    float y_prev_ = 0.0f;
};

} // namespace rovivev::modules::faust::moog_lp
