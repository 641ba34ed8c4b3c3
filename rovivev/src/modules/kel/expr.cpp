/*
 * Connects a compiled formula to the module interface: text becomes a program once, and each tick
 * runs it on fresh inputs, knobs and its own last output.
 */
#include "modules/kel/expr.hpp"

#include "modules/kel/conventions.hpp"

#include <cmath>

namespace rovivev::modules::kel::expr {

Expr::Expr() {
    if (auto p = compile("x1 * k1"))
        program_ = *std::move(p);
}

void Expr::set_param(std::size_t knob, float value) {
    if (knob < k_.size())
        k_[knob] = value;
}

std::optional<std::string> Expr::set_text(std::string_view text) {
    auto p = compile(text);
    if (!p) {
        // A formula that fails also drops the previous one, so the old program does not keep
        // running.
        program_.clear();
        return "the formula doesn't work: " + p.error();
    }
    program_ = *std::move(p);
    return std::nullopt;
}

void Expr::tick(std::span<const float> in, std::span<float> out, const Context& ctx) {
    // The order follows the variable numbers compile emits, from 0 for x1 to 13 for vel.
    const Variables v = {
        in[0],
        in[1],
        in[2],
        in[3],
        k_[0],
        k_[1],
        k_[2],
        k_[3],
        y_,
        static_cast<float>(static_cast<double>(ctx.sample_count) / static_cast<double>(ctx.rate)),
        ctx.rate,
        key_volts(ctx),
        ctx.gate * 10.0f,
        ctx.velocity * 10.0f,
    };
    const float result = run(program_, v);
    // A NaN or infinity becomes 0, so it cannot feed back through y.
    y_ = std::isfinite(result) ? numeric::clamp(result, -1000.0f, 1000.0f) : 0.0f;
    out[0] = y_;
}

} // namespace rovivev::modules::kel::expr
