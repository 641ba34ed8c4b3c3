/*
 * Maps the knob numbers of two oscillator kinds onto the fields of one shared core. Each kind has
 * a table from knob number to meaning, and a single store function converts the value and writes
 * the field. The first kind also translates its wave number to a core shape type on each tick.
 */
#include "modules/osc/osc_shp.hpp"

namespace rovivev::modules::osc {

namespace {

// Knobs the two kinds share, by their meaning.
enum class Knob {
    coarse,
    fine,
    kbt,
    pitch_mod,
    tune_mode,
    fm_amount,
    fm_track,
    shape,
    shape_mod,
    on
};

void store(shp::ShpOsc& c, Knob k, float v) {
    switch (k) {
    case Knob::coarse:
        c.pitch.coarse = v;
        break;
    case Knob::fine:
        c.pitch.fine = v;
        break;
    case Knob::kbt:
        c.pitch.kbt = legacy::flag(v);
        break;
    case Knob::pitch_mod:
        c.pitch.pitch_mod = v;
        break;
    case Knob::tune_mode:
        c.pitch.tune_mode = legacy::byte(v);
        break;
    case Knob::fm_amount:
        c.fm_amount = v;
        break;
    case Knob::fm_track:
        c.fm_track = legacy::flag(v);
        break;
    case Knob::shape:
        c.shape = v;
        break;
    case Knob::shape_mod:
        c.shape_mod = v;
        break;
    case Knob::on:
        c.on = legacy::flag(v);
        break;
    }
}

// The position is the knob number. Shape sits at 7 here and at 6 in the table below, the same
// numbers the classes pass to the core's knob_moves, so a reorder must change both.
constexpr Knob a_knobs[] = {Knob::coarse,    Knob::fine,      Knob::kbt,
                            Knob::pitch_mod, Knob::tune_mode, Knob::fm_amount,
                            Knob::fm_track,  Knob::shape,     Knob::shape_mod};
constexpr Knob b_knobs[] = {Knob::coarse,    Knob::fine,      Knob::kbt,   Knob::pitch_mod,
                            Knob::tune_mode, Knob::fm_amount, Knob::shape, Knob::shape_mod,
                            Knob::on,        Knob::fm_track};

// OscShpA's Wave values 0..5 as shape types.
constexpr std::uint8_t a_types[] = {0, 1, 2, 3, 4, 7};

} // namespace

namespace osc_shp_a {

void OscShpA::tick(std::span<const float> in, std::span<float> out, const Context& ctx) {
    // wave_ indexes a six-entry table unchecked, so it has to stay within 0..5; value 5 picks type
    // 7, skipping 5 and 6.
    out[0] = core_.tick(a_types[wave_], in, ctx);
}

KEL_FRAMES_BY_TICK(OscShpA, 5, 1)

void OscShpA::set_param(std::size_t knob, float v) {
    // The table covers knobs 0..8; 9 and 10 follow by hand because the wave is not a core field.
    if (knob < std::size(a_knobs))
        store(core_, a_knobs[knob], v);
    else if (knob == 9)
        wave_ = legacy::byte_max(v, 5);
    else if (knob == 10)
        store(core_, Knob::on, v);
}

} // namespace osc_shp_a

namespace osc_shp_b {

void OscShpB::set_param(std::size_t knob, float v) {
    // The table covers knobs 0..9, and higher numbers are ignored.
    if (knob < std::size(b_knobs))
        store(core_, b_knobs[knob], v);
}

} // namespace osc_shp_b

} // namespace rovivev::modules::osc
