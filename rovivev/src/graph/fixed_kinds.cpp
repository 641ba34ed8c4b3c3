#include "graph/fixed_kinds.hpp"

#include "modules/custom/env.hpp"
#include "modules/custom/filter.hpp"
#include "modules/custom/io.hpp"
#include "modules/custom/level.hpp"
#include "modules/custom/mix.hpp"
#include "modules/custom/modulation.hpp"
#include "modules/custom/osc.hpp"

#include <typeinfo>

namespace rovivev::graph {

Fixed fixed_kind(const module::Module& m, const spec::Spec& s) {
    namespace c = modules::custom;
    const std::type_info& t = typeid(m);
    if (t == typeid(c::io::Keyboard))
        return Fixed::keyboard;
    if (t == typeid(c::osc::OscA))
        return Fixed::osc_a;
    if (t == typeid(c::mix::Mix2))
        return Fixed::mix2;
    if (t == typeid(c::filter::FltLadder))
        return Fixed::flt_ladder;
    if (t == typeid(c::env::EnvADSR))
        return Fixed::env_adsr;
    if (t == typeid(c::modulation::LfoA))
        return Fixed::lfo_a;
    if (t == typeid(c::level::LevMult))
        return Fixed::lev_mult;
    if (t == typeid(c::io::Out2))
        return Fixed::out2;
    if (m.ticks_frames())
        return m.ticks_voices() ? Fixed::voices : Fixed::frames;
    // Legacy kinds read of the context only what stays fixed within a call and
    // the four fields set for each frame; the audio inputs read the input
    // channels, which evaluation in blocks does not set frame by frame.
    if (s.legacy && m.role() != module::input)
        return Fixed::framed;
    return Fixed::none;
}

} // namespace rovivev::graph
