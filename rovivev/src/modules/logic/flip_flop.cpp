#include "modules/logic/flip_flop.hpp"

#include "modules/common/level_law.hpp"

namespace rovivev::modules::logic::flip_flop {

void FlipFlop::tick(std::span<const float> in, std::span<float> out, const Context&) {
    const float clk = in[0];
    // An edge sample: the clock touched or crossed 0 since the previous sample.
    const bool clocked = previous_ * clk <= 0.0f && clk > 0.0f;
    previous_ = clk;
    if (toggle_) {
        if (clocked)
            q_ = !q_;
        if (in[1] > 0.0f)
            q_ = true;
    } else if (clocked) {
        q_ = in[1] > 0.0f;
    }
    if (in[2] > 0.0f)
        q_ = false;
    out[0] = common::logic(q_);
    out[1] = common::logic(!q_);
}

KEL_FRAMES_BY_TICK(FlipFlop, 3, 2)

} // namespace rovivev::modules::logic::flip_flop
