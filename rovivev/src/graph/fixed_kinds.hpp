#pragma once

// The module types whose tick the step loop calls directly, by a tag fixed when
// the steps are laid out, instead of through the module interface: the starter
// kinds a typical voice is built from. Everything else takes the virtual call.

#include "rovivev/module.hpp"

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
};

// The tag of the module's own type; none for every type not listed.
Fixed fixed_kind(const module::Module& m);

} // namespace rovivev::graph
