/*
 * Makes a random choice when a trigger rises and routes the gate to the chosen output until the
 * next one.
 */
#include "modules/kel/bernoulli.hpp"

#include <cmath>

namespace rovivev::modules::kel::bernoulli {

void Bernoulli::set_param(std::size_t knob, float value) {
    if (knob == 0)
        prob_ = numeric::clamp(value, 0.0f, 1.0f);
    else if (knob == 1)
        latch_ = switch_on(value);
}

void Bernoulli::tick(std::span<const float> in, std::span<float> out, const Context& /*ctx*/) {
    if (trig_.step(in[0])) {
        // Input 1 adds a tenth per unit: knob 0.5 and input 2.5 give B a 0.75 chance.
        const float p = numeric::clamp(prob_ + in[1] / 10.0f, 0.0f, 1.0f);
        chose_b_ = p > random_.uniform();
    }
    float g = 0.0f;
    if (latch_)
        g = gate_high;
    else if (trig_.high)
        g = std::fmax(in[0], 1.0f);
    out[0] = chose_b_ ? 0.0f : g;
    out[1] = chose_b_ ? g : 0.0f;
}

} // namespace rovivev::modules::kel::bernoulli
