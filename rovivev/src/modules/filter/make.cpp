#include "modules/make.hpp"

#include "modules/filter/eq.hpp"
#include "modules/filter/flt_comb.hpp"
#include "modules/filter/flt_phase.hpp"
#include "modules/filter/flt_voice.hpp"
#include "modules/filter/vocoder.hpp"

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
    case kind_index("FltPhase"):
        return module::make<filter::flt_phase::FltPhase>();
    case kind_index("FltComb"):
        return filter::flt_comb::FltComb::create(ctx);
    case kind_index("FltVoice"):
        return module::make<filter::flt_voice::FltVoice>();
    case kind_index("Vocoder"):
        return filter::vocoder::Vocoder::create(ctx);
    }
}

} // namespace rovivev::modules
