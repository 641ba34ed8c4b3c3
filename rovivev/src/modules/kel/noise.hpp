#pragma once

// "kel/Noise": white, pink and brown noise, +-5 V.

#include "modules/kel/conventions.hpp"
#include "rovivev/module.hpp"

#include <array>

namespace rovivev::modules::kel::noise {

class Noise final : public module::Module {
public:
    std::size_t n_in() const override { return 0; }
    std::size_t n_out() const override { return 3; }
    void tick(std::span<const float> in, std::span<float> out, const Context& ctx) override;
    void seed(std::uint32_t s) override { random_.seed(s); }

private:
    XorShift random_;
    std::array<float, 6> pink_{}; // the six pole states of the pinking filter
    float pink_last_ = 0.0f;      // the previous sample's direct term
    float brown_ = 0.0f;
};

} // namespace rovivev::modules::kel::noise
