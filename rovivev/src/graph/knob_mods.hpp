#pragma once

// Knobs that cables drive, set before their module's tick; shared by
// evaluation one sample at a time and evaluation in blocks of frames.

#include "rovivev/graph/graph.hpp"

#include "graph/clamp.hpp"
#include "graph/fixed_kinds.hpp"
#include "modules/custom/env.hpp"
#include "modules/custom/filter.hpp"
#include "modules/custom/mix.hpp"
#include "modules/custom/modulation.hpp"
#include "modules/custom/osc.hpp"

#include <cmath>

namespace rovivev::graph {

// A knob of the module set the way the step loop runs its tick.
inline void set_knob(module::Module* m, Fixed fixed, std::size_t knob, float value) {
    namespace c = modules::custom;
    switch (fixed) {
    case Fixed::osc_a:
        static_cast<c::osc::OscA*>(m)->set_param(knob, value);
        break;
    case Fixed::mix2:
        static_cast<c::mix::Mix2*>(m)->set_param(knob, value);
        break;
    case Fixed::flt_ladder:
        static_cast<c::filter::FltLadder*>(m)->set_param(knob, value);
        break;
    case Fixed::env_adsr:
        static_cast<c::env::EnvADSR*>(m)->set_param(knob, value);
        break;
    case Fixed::lfo_a:
        static_cast<c::modulation::LfoA*>(m)->set_param(knob, value);
        break;
    default:
        m->set_param(knob, value);
        break;
    }
}

// The real value a knob that cables drive takes at position x.
inline float driven_value(const KnobMod& mod, float x) {
    // min x (max / min)^x, as value_at gives it, rounded once from double.
    const float value =
        mod.tapered
            ? mod.taper_min * static_cast<float>(std::exp2(static_cast<double>(x) * mod.taper_log2))
            : mod.param->value_at(x);
    return mod.param->mapping.kind == spec::Mapping::Kind::direct ? value
                                                                  : mod.param->to_real(value);
}

template <class Set>
inline void Graph::apply_knob_mods(std::size_t m, const float* outs, bool blocks, Set set) {
    const float* base = positions.data() + position_start[m];
    for (std::uint32_t r = knob_mod_start[m]; r < knob_mod_start[m + 1]; ++r) {
        KnobMod& mod = knob_mods[r];
        float sum = 0.0f;
        for (std::uint32_t s = mod.sources_begin; s < mod.sources_end; ++s)
            sum += knob_sources[s].factor *
                   outs[blocks ? knob_sources[s].block_at : knob_sources[s].slot];
        // A signal that is not a number leaves the knob where the patch put it.
        float x = clamp_or(base[mod.knob] + sum, 0.0f, 1.0f, base[mod.knob]);
        if (x == mod.last)
            continue;
        mod.last = x;
        set(mod.knob, driven_value(mod, x));
    }
}

} // namespace rovivev::graph
