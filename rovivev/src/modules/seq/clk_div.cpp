/*
 * Divides a clock by counting edges, with one counter shared by both modes.
 */
#include "modules/seq/clk_div.hpp"

#include "modules/common/legacy_signal.hpp"

namespace rovivev::modules::seq::clk_div {

void ClkDiv::tick(std::span<const float> in, std::span<float> out, const Context&) {
    const float clk = in[0];
    const bool clk_high = clk > 0.0f;
    const bool rst = common::rising(in[1], last_rst_);
    bool high = false;
    if (toggle_) {
        // Both edges count here, so N = 3 is high for three edges and low for three, a period of
        // three clocks.
        if (clk_high != (last_clk_ > 0.0f))
            ++counter_;
        // The last low step: the next clock edge wraps to 0 and starts the high half.
        if (rst)
            counter_ = 2 * n_ - 1;
        if (counter_ >= 2 * n_)
            counter_ = 0;
        high = counter_ < n_;
    } else if (n_ < 2) {
        // Counting to 1 would wrap within the same tick and cut the pulse short.
        high = clk_high;
    } else {
        if (rst)
            counter_ = 0;
        if (common::rising(clk, last_clk_))
            ++counter_;
        high = clk_high && counter_ == 1;
        // Using >= also catches a counter left too high by a smaller N or a mode change.
        if (counter_ >= n_)
            counter_ = 0;
    }
    last_clk_ = clk;
    last_rst_ = in[1];
    out[0] = common::logic(high);
}

KEL_FRAMES_BY_TICK(ClkDiv, 2, 1)

void ClkDiv::set_param(std::size_t knob, float value) {
    if (knob == 0)
        n_ = numeric::sat_cast<unsigned>(numeric::clamp(value, 0.0f, 127.0f)) + 1;
}

void ClkDiv::set_mode(std::size_t mode, std::uint8_t value) {
    if (mode == 0)
        toggle_ = value != 0;
}

} // namespace rovivev::modules::seq::clk_div
