/*
 * Each tick turns the knob, its modulation and the range into a time t, then runs the state of the
 * chosen mode. Modes 0 and 1 share one timer, while mode 2 records a pulse's length and plays it
 * back later.
 */
#include "modules/logic/delay.hpp"

#include "modules/common/level_law.hpp"

#include <algorithm>

namespace rovivev::modules::logic::delay {

void Delay::set_param(std::size_t knob, float value) {
    switch (knob) {
    case 0:
        time_ = value;
        break;
    case 1:
        time_mod_ = value;
        break;
    case 2:
        range_ = numeric::sat_cast<std::uint8_t>(value);
        break;
    default:
        break;
    }
}

void Delay::set_mode(std::size_t mode, std::uint8_t value) {
    if (mode == 0)
        mode_ = std::min<std::uint8_t>(value, 2);
}

void Delay::reset() {
    // The other pulse fields can stay: fell_ is cleared when a pulse starts and pulse_ is written
    // when it ends.
    timer_ = 0.0;
    was_high_ = false;
    active_ = false;
    elapsed_ = 0.0;
}

void Delay::knob_moves(std::span<const float> in, const Context&, module::KnobReport report) {
    report(0, 1, time_mod_ * 512.0f * in[1]);
}

void Delay::tick(std::span<const float> in, std::span<float> out, const Context& ctx) {
    const double t = law_(modulated_time(time_, time_mod_, in[1]), range_);
    const bool high = in[0] > 0.0f;
    bool on = false;
    switch (mode_) {
    case 0:
        // Any low sample clears the timer, so a high shorter than t never reaches the output.
        timer_ = high ? timer_ + ctx.dt : 0.0;
        on = timer_ >= t;
        break;
    case 1:
        timer_ = high ? 0.0 : timer_ + ctx.dt;
        on = timer_ < t;
        break;
    default:
        // A new rising edge is ignored until the current pulse has been played out.
        if (high && !was_high_ && !active_) {
            active_ = true;
            fell_ = false;
            elapsed_ = 0.0;
        }
        if (active_) {
            if (!high && !fell_) {
                pulse_ = elapsed_;
                fell_ = true;
            }
            // A 5 ms pulse with t at 2 ms is output from 2 ms to 7 ms after its start.
            if (fell_ && elapsed_ >= pulse_ + t)
                active_ = false;
            on = active_ && elapsed_ >= t;
            elapsed_ += ctx.dt;
        }
        break;
    }
    was_high_ = high;
    out[0] = common::logic(on);
}

KEL_FRAMES_BY_TICK(Delay, 2, 1)

} // namespace rovivev::modules::logic::delay
