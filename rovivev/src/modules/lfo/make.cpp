/*
 * Turns a position in the kind table into a newly built LFO of the matching class. The case labels
 * are compile-time values of kind_index, and a position without a case here gives null.
 */
#include "modules/make.hpp"

#include "modules/lfo/lfo_a.hpp"
#include "modules/lfo/lfo_b.hpp"
#include "modules/lfo/lfo_c.hpp"
#include "modules/lfo/lfo_shp_a.hpp"

namespace rovivev::modules {

// Makes the legacy LFOs.
module::Box make_lfo(std::size_t index, const Context& ctx) {
    (void)ctx;
    switch (index) {
    case kind_index("LfoA"):
        return module::make<lfo::lfo_a::LfoA>();
    case kind_index("LfoB"):
        return module::make<lfo::lfo_b::LfoB>();
    case kind_index("LfoC"):
        return module::make<lfo::lfo_c::LfoC>();
    case kind_index("LfoShpA"):
        return module::make<lfo::lfo_shp_a::LfoShpA>();
    default:
        return nullptr;
    }
}

} // namespace rovivev::modules
