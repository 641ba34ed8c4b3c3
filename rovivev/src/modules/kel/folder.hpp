#pragma once

// "kel/Folder": sine wavefolder, anti-aliased with its first antiderivative.

#include "modules/kel/conventions.hpp"
#include "rovivev/module.hpp"

namespace rovivev::modules::kel::folder {

class Folder final : public module::Module {
public:
    std::size_t n_in() const override { return 2; }
    std::size_t n_out() const override { return 1; }
    void tick(std::span<const float> in, std::span<float> out, const Context& ctx) override;
    void set_param(std::size_t knob, float value) override;

private:
    float fold_ = 1.0f;
    float bias_ = 0.0f; // V
    float mix_ = 1.0f;
    float u_prev_ = 0.0f;
    float f_prev_ = -2.0f / pi; // the antiderivative at u = 0
};

} // namespace rovivev::modules::kel::folder
