#include "modules/make.hpp"

#include "modules/filter/eq.hpp"

namespace rovivev::modules {

// Makes the legacy filters; null for kinds not made here yet.
module::Box make_filter(std::size_t index, const Context& ctx) {
    (void)ctx;
    switch (index) {
    default:
        return nullptr;
    // Equalisers, phase, comb and vowel filters, vocoder.
    case kind_index("EqPeak"):
        return module::make<filter::eq::EqPeak>();
    case kind_index("Eq2Band"):
        return module::make<filter::eq::Eq2Band>();
    case kind_index("Eq3Band"):
        return module::make<filter::eq::Eq3Band>();
    }
}

} // namespace rovivev::modules
