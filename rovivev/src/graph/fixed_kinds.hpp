#pragma once

// The module types whose tick the step loop calls directly, by a tag fixed when
// the steps are laid out, instead of through the module interface: the starter
// kinds a typical voice is built from. Everything else takes the virtual call;
// of those, the tag also tells the kinds that may run in blocks of frames.

#include "rovivev/module.hpp"
#include "rovivev/spec/spec.hpp"

#include <cstdint>

namespace rovivev::graph {

enum class Fixed : std::uint8_t {
    none,
    keyboard,
    osc_a,
    mix2,
    flt_ladder,
    env_adsr,
    lfo_a,
    lev_mult,
    out2,
    // Through the interface, one frame at a time, with the context of each
    // frame (gate, pitch, sample count and beat) set before its tick.
    framed,
    // Through the interface, a run of frames in one call.
    frames,
    // The same, or the runs of the group's voices in one call.
    voices,
};

// The tag of the module's own type: voices or frames for modules that tick frames,
// framed for the legacy kinds but the audio inputs, none for every other type
// not listed.
Fixed fixed_kind(const module::Module& m, const spec::Spec& s);

} // namespace rovivev::graph
