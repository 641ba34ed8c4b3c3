/*
 * Moves eight voltages one stage along at each clock and puts a new one in front: the input, a
 * random voltage when nothing is patched, or the loop's last stage. All eight go out on every
 * tick.
 */
#include "modules/kel/shift_reg.hpp"

#include <algorithm>

namespace rovivev::modules::kel::shift_reg {

void ShiftReg::set_param(std::size_t knob, float value) {
    if (knob == 0)
        length_ = std::min<std::uint32_t>(choice_index(value), 7) + 1;
    else if (knob == 1)
        loop_ = numeric::clamp(value, 0.0f, 1.0f);
}

void ShiftReg::tick(std::span<const float> in, std::span<float> out, const Context& /*ctx*/) {
    loop_gate_.step(in[2]);
    if (clock_.step(in[1])) {
        // Both numbers are drawn at every clock, used or not, so patching the input doesn't shift
        // the random sequence.
        const float u1 = random_.uniform();
        const float u2 = random_.uniform();
        float v = in_patched_ ? numeric::finite_or_zero(in[0]) : (2.0f * u1 - 1.0f) * 5.0f;
        // Recycling waits until the loop has been filled. With a length of 3, repeating stages_[2]
        // plays the same three values round.
        if (filled_ >= length_ && (loop_gate_.high || loop_ > u2))
            v = stages_[length_ - 1];
        std::copy_backward(stages_.begin(), stages_.end() - 1, stages_.end());
        stages_[0] = v;
        filled_ = std::min<std::uint32_t>(filled_ + 1, 8);
    }
    std::copy(stages_.begin(), stages_.end(), out.begin());
}

} // namespace rovivev::modules::kel::shift_reg
