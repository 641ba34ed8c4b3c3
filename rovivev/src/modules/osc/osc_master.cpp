/*
 * Turns keyboard pitch, two inputs and the tuning knobs into one clamped pitch value. Each tick
 * works from the current inputs and settings alone, so the order of samples does not matter and a
 * knob change acts in full on the next tick.
 */
#include "modules/osc/osc_master.hpp"

namespace rovivev::modules::osc::osc_master {

using legacy::flag;
using numeric::round_half_away;

void OscMaster::tick(std::span<const float> in, std::span<float> out, const Context& ctx) {
    float key = kbt_ ? ctx.pitch : 0.0f;
    // One coarse step is 1/256 and one fine step 1/128 of that: coarse 76 and fine 96 give (12 +
    // 0.25) / 256, about 0.04785.
    float tune =
        (round_half_away(coarse_) - 64.0f + (round_half_away(fine_) - 64.0f) / 128.0f) / 256.0f;
    out[0] = numeric::clamp(in[0] + key + amount_curve(pitch_mod_) * in[1] + tune, -1.0f,
                            legacy::clip_hi);
}

KEL_FRAMES_BY_TICK(OscMaster, 2, 1)

void OscMaster::set_param(std::size_t knob, float v) {
    switch (knob) {
    case 0:
        coarse_ = v;
        break;
    case 1:
        fine_ = v;
        break;
    case 2:
        kbt_ = flag(v);
        break;
    case 4:
        pitch_mod_ = v;
        break;
    default: // 3 TuneMode has no effect
        break;
    }
}

void OscMaster::knob_moves(std::span<const float> in, const Context&, module::KnobReport report) {
    report(0, 1, coarse_move(pitch_mod_, in[1]));
}

} // namespace rovivev::modules::osc::osc_master
