/*
 * Maps a module kind's index to a newly built filter and hands ownership to the caller in a Box.
 * Kinds that need no outside memory go through module::make, while the comb filter and the vocoder
 * have their own create functions that take the context. Callers must handle a null result.
 */
#include "modules/make.hpp"

#include "modules/filter/cascade.hpp"
#include "modules/filter/eq.hpp"
#include "modules/filter/flt_classic.hpp"
#include "modules/filter/flt_comb.hpp"
#include "modules/filter/flt_multi.hpp"
#include "modules/filter/flt_nord.hpp"
#include "modules/filter/flt_phase.hpp"
#include "modules/filter/flt_static.hpp"
#include "modules/filter/flt_voice.hpp"
#include "modules/filter/vocoder.hpp"
#include "modules/filter/wah_wah.hpp"

namespace rovivev::modules {

// Makes the legacy filters; null for kinds not made here yet.
module::Box make_filter(std::size_t index, const Context& ctx) {
    (void)ctx;
    // Case labels must be compile-time constants and distinct, so a kind listed twice fails to
    // compile.
    switch (index) {
    // Cutoff filters.
    case kind_index("FltLP"):
        return module::make<filter::flt_lp::FltLP>();
    case kind_index("FltHP"):
        return module::make<filter::flt_hp::FltHP>();
    case kind_index("FltMulti"):
        return module::make<filter::flt_multi::FltMulti>();
    case kind_index("FltNord"):
        return module::make<filter::flt_nord::FltNord>();
    case kind_index("FltClassic"):
        return module::make<filter::flt_classic::FltClassic>();
    case kind_index("FltStatic"):
        return module::make<filter::flt_static::FltStatic>();
    case kind_index("WahWah"):
        return module::make<filter::wah_wah::WahWah>();
    // The position of default does not matter: the labels below it are still matched first.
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
        // This is null when the delay memory cannot be had, so a null result does not by itself
        // mean an unknown kind.
        return filter::flt_comb::FltComb::create(ctx);
    case kind_index("FltVoice"):
        return module::make<filter::flt_voice::FltVoice>();
    case kind_index("Vocoder"):
        return filter::vocoder::Vocoder::create(ctx);
    }
}

} // namespace rovivev::modules
