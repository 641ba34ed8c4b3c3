/*
 * Builds an effect module by matching a kind index against indices looked up from kind names. Some
 * classes are built through their own create, which receives the context and is where delay memory
 * is obtained, and others directly through module::make. Either way the caller gets a Box, which
 * it has to test for null before use.
 */
#include "modules/make.hpp"
#include "modules/fx/compress.hpp"
#include "modules/fx/delay_b.hpp"
#include "modules/fx/digitizer.hpp"
#include "modules/fx/dly_multi.hpp"
#include "modules/fx/dly_single.hpp"
#include "modules/fx/dly_stereo.hpp"
#include "modules/fx/flanger.hpp"
#include "modules/fx/freq_shift.hpp"
#include "modules/fx/p_shift.hpp"
#include "modules/fx/phaser.hpp"
#include "modules/fx/reverb.hpp"
#include "modules/fx/scratch.hpp"
#include "modules/fx/st_chorus.hpp"

namespace rovivev::modules {

// Makes the legacy delays and effects; null for kinds not made here yet, and
// for a kind whose memory cannot be had.
module::Box make_fx(std::size_t index, const Context& ctx) {
    // Case labels have to be constant expressions, so kind_index is evaluated at compile time, and
    // two names with the same index would not compile.
    switch (index) {
    case kind_index("DelayA"):
        return fx::delay_b::DelayA::create(ctx);
    case kind_index("DelayB"):
        return fx::delay_b::DelayB::create(ctx);
    case kind_index("DlySingleA"):
        return fx::dly_single::DlySingleA::create(ctx);
    case kind_index("DlySingleB"):
        return fx::dly_single::DlySingleB::create(ctx);
    case kind_index("DelayDual"):
        return fx::dly_single::DelayDual::create(ctx);
    case kind_index("DlyStereo"):
        return fx::dly_stereo::DlyStereo::create(ctx);
    case kind_index("DlyEight"):
        return fx::dly_multi::DlyEight::create(ctx);
    case kind_index("DelayQuad"):
        return fx::dly_multi::DelayQuad::create(ctx);
    // This class and DlyClock store their samples in member arrays and have no create, so they
    // need neither a line nor the context.
    case kind_index("DlyShiftReg"):
        return module::make<fx::dly_multi::DlyShiftReg>();
    case kind_index("DlyClock"):
        return module::make<fx::dly_multi::DlyClock>();
    case kind_index("Reverb"):
        return fx::reverb::Reverb::create(ctx);
    case kind_index("Compress"):
        return fx::compress::Compress::create(ctx);
    case kind_index("stChorus"):
        return fx::st_chorus::StChorus::create(ctx);
    case kind_index("Phaser"):
        return module::make<fx::phaser::Phaser>();
    case kind_index("Flanger"):
        return fx::flanger::Flanger::create(ctx);
    case kind_index("PShift"):
        return fx::p_shift::PShift::create(ctx);
    // The string is the lookup key and need not match the class name: it starts in lower case
    // here, while the class is Scratch.
    case kind_index("scratch"):
        return fx::scratch::Scratch::create(ctx);
    case kind_index("FreqShift"):
        return module::make<fx::freq_shift::FreqShift>();
    case kind_index("Digitizer"):
        return module::make<fx::digitizer::Digitizer>();
    default:
        return nullptr;
    }
}

} // namespace rovivev::modules
