#pragma once

// "kel/Ladder": four-pole ladder low-pass with saturating feedback, bass
// compensation and 12 dB, band-pass and high-pass taps.

#include "modules/kel/conventions.hpp"
#include "modules/kel/svf.hpp"
#include "rovivev/module.hpp"

namespace rovivev::modules::kel::ladder {

class Ladder final : public module::Module {
public:
    std::size_t n_in() const override { return 3; }
    std::size_t n_out() const override { return 4; }
    void tick(std::span<const float> in, std::span<float> out, const Context& ctx) override;
    void set_param(std::size_t knob, float value) override;

private:
    float s1_ = 0.0f;
    float s2_ = 0.0f;
    float s3_ = 0.0f;
    float s4_ = 0.0f;
    svf::FilterKnobs knobs_{.res = 0.3f, .drive = 0.2f};
    float bass_ = 0.5f;
};

} // namespace rovivev::modules::kel::ladder
