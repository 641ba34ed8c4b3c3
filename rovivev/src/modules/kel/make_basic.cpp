/*
 * Builds one module from a kind index by comparing it with indices looked up by name, and returns
 * null when none matches. The constructors here take no arguments, so the context goes unused.
 */
#include "modules/kel/adsr.hpp"
#include "modules/kel/bernoulli.hpp"
#include "modules/kel/lfo.hpp"
#include "modules/kel/logic.hpp"
#include "modules/kel/noise.hpp"
#include "modules/kel/quantizer.hpp"
#include "modules/kel/sample_hold.hpp"
#include "modules/kel/slew.hpp"
#include "modules/make.hpp"

namespace rovivev::modules {

// Makes the kel envelopes, LFO, noise, random and logic kinds.
module::Box make_kel_basic(std::size_t index, const Context& /*ctx*/) {
    // Case labels must be distinct compile-time constants, so kind_index has to be usable at
    // compile time, and listing a kind twice does not compile.
    switch (index) {
    case kind_index("kel/ADSR"):
        return module::make<kel::adsr::Adsr>();
    case kind_index("kel/LFO"):
        return module::make<kel::lfo::Lfo>();
    case kind_index("kel/Slew"):
        return module::make<kel::slew::Slew>();
    case kind_index("kel/Noise"):
        return module::make<kel::noise::Noise>();
    case kind_index("kel/Logic"):
        return module::make<kel::logic::Logic>();
    case kind_index("kel/S&H"):
        return module::make<kel::sample_hold::SampleHold>();
    case kind_index("kel/Bernoulli"):
        return module::make<kel::bernoulli::Bernoulli>();
    case kind_index("kel/Quantizer"):
        return module::make<kel::quantizer::Quantizer>();
    default:
        return nullptr;
    }
}

} // namespace rovivev::modules
