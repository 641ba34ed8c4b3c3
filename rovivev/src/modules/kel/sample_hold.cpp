/*
 * Copies the input or noise to a held value on a trigger's rise, or for as long as the trigger is
 * high when tracking.
 */
#include "modules/kel/sample_hold.hpp"

namespace rovivev::modules::kel::sample_hold {

void SampleHold::set_param(std::size_t knob, float value) {
    if (knob == 0)
        track_ = switch_on(value);
}

void SampleHold::tick(std::span<const float> in, std::span<float> out, const Context& /*ctx*/) {
    const float v = in_patched_ ? numeric::finite_or_zero(in[0]) : 5.0f * random_.bipolar();
    const bool rose = trig_.step(in[1]);
    // step must come first, because it updates high.
    if (rose || (track_ && trig_.high))
        held_ = v;
    out[0] = held_;
}

} // namespace rovivev::modules::kel::sample_hold
