#pragma once

// The shared core of the shape oscillators: pitch, FM and sync as in OscB,
// and eight shape types bent by a shape amount, each with its own
// band-limiting.

#include "modules/legacy/conventions.hpp"
#include "rovivev/module.hpp"

#include <cstdint>
#include <span>

namespace rovivev::modules::osc::shp {

struct ShpOsc {
    double phase = 0.0;
    float prev_sync = 0.0f;
    double m0 = 0.0, m1 = 0.0; // shape type 1's DC filter
    PitchKnobs pitch;
    float fm_amount = 0.0f;
    float shape = 0.0f;
    float shape_mod = 0.0f;
    bool fm_track = false;
    bool on = true;

    // Inputs: 0 Pitch, 1 PitchMod, 2 Sync, 3 FM, 4 Shape.
    float tick(std::uint8_t shape_type, std::span<const float> in, const Context& ctx);
    void knob_moves(std::span<const float> in, const Context& ctx, std::size_t shape_knob,
                    module::KnobReport report) const;
    void reset();

private:
    FmHz frequency(std::span<const float> in, const Context& ctx) const;
    double type1(double x, double sh, double fr, const Context& ctx);
};

// v brought into [-1, 1) by a multiple of 2.
double wrap(double v);

// A fast odd polynomial close to sin(pi t / 2) on -1..1.
double sine_poly(double t);

// About 1/(2d) to six bits, as the band-limiting of the saws uses it.
double reciprocal(double d);

} // namespace rovivev::modules::osc::shp
