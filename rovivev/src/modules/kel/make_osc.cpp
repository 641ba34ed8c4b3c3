/*
 * Constructs one of two oscillators from its kind index, without using the context, and returns
 * null for an index that is neither.
 */
#include "modules/kel/vco.hpp"
#include "modules/kel/wavetable.hpp"
#include "modules/make.hpp"

namespace rovivev::modules {

// Makes the kel oscillators.
module::Box make_kel_osc(std::size_t index, const Context& /*ctx*/) {
    switch (index) {
    case kind_index("kel/VCO"):
        return module::make<kel::vco::Vco>();
    case kind_index("kel/Wavetable"):
        return module::make<kel::wavetable::Wavetable>();
    default:
        return nullptr;
    }
}

} // namespace rovivev::modules
