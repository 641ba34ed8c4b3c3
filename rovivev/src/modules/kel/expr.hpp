#pragma once

// "kel/Expr": the output is a formula the user types, compiled once per text.

#include "rovivev/module.hpp"
#include "rovivev/modules/kel/expr.hpp"

namespace rovivev::modules::kel::expr {

class Expr final : public module::Module {
public:
    // Starts with the formula "x1 * k1".
    Expr();

    std::size_t n_in() const override { return 4; }
    std::size_t n_out() const override { return 1; }
    void tick(std::span<const float> in, std::span<float> out, const Context& ctx) override;
    void set_param(std::size_t knob, float value) override;
    std::optional<std::string> set_text(std::string_view text) override;
    void reset() override { y_ = 0.0f; }

private:
    Program program_;
    std::array<float, 4> k_ = {0.5f, 0.5f, 0.5f, 0.5f};
    float y_ = 0.0f;
};

} // namespace rovivev::modules::kel::expr
