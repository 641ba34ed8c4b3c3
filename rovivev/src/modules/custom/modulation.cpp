/*
 * Stores the LFO's knobs and runs the sample-and-hold.
 */
#include "modules/custom/modulation.hpp"

#include "modules/custom/phase.hpp"
#include "rovivev/numeric.hpp"

#include <cmath>

namespace rovivev::modules::custom::modulation {

void LfoA::set_param(std::size_t knob, float value) {
    if (knob == 0)
        rate_ = value;
    else if (knob == 1)
        shape_ = numeric::sat_cast<std::int32_t>(value);
}

void SampleHold::tick(std::span<const float> in, std::span<float> out, const Context&) {
    // Samples only on the rise through 0.5: triggers 0, 1, 1 take one value, on the second tick.
    if (in[1] > 0.5f && prev_trig_ <= 0.5f)
        held_ = numeric::finite_or_zero(in[0]);
    // Stored after the test, which needs the previous tick's trigger.
    prev_trig_ = in[1];
    out[0] = held_;
}

} // namespace rovivev::modules::custom::modulation
