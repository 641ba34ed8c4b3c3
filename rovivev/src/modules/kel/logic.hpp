#pragma once

// "kel/Logic": AND, OR, XOR and NOT of two gates.

#include "modules/kel/conventions.hpp"
#include "rovivev/module.hpp"

namespace rovivev::modules::kel::logic {

class Logic final : public module::Module {
public:
    std::size_t n_in() const override { return 2; }
    std::size_t n_out() const override { return 4; }
    void tick(std::span<const float> in, std::span<float> out, const Context& ctx) override;

private:
    Schmitt a_;
    Schmitt b_;
};

} // namespace rovivev::modules::kel::logic
