/*
 * Constructs a clock, sequencer, switch or arpeggiator from its kind index, and returns null for
 * an index of another kind.
 */
#include "modules/kel/arp.hpp"
#include "modules/kel/clock.hpp"
#include "modules/kel/euclid.hpp"
#include "modules/kel/seq16.hpp"
#include "modules/kel/shift_reg.hpp"
#include "modules/kel/switch.hpp"
#include "modules/kel/turing.hpp"
#include "modules/make.hpp"

namespace rovivev::modules {

// Makes the kel clocks, sequencers, switch and arpeggiator.
module::Box make_kel_seq(std::size_t index, const Context& ctx) {
    switch (index) {
    case kind_index("kel/Clock"):
        return module::make<kel::clock::Clock>();
    case kind_index("kel/Euclid"):
        return module::make<kel::euclid::Euclid>();
    case kind_index("kel/Turing"):
        return module::make<kel::turing::Turing>();
    case kind_index("kel/Seq"):
        // Seq16 is given just the sample rate, while Arp below gets the whole context; both need a
        // context that is filled in before this call.
        return module::make<kel::seq16::Seq16>(ctx.rate);
    case kind_index("kel/ShiftReg"):
        return module::make<kel::shift_reg::ShiftReg>();
    case kind_index("kel/Switch"):
        // The namespace ends in an underscore because switch is a C++ keyword.
        return module::make<kel::switch_::Switch>();
    case kind_index("kel/Arp"):
        return module::make<kel::arp::Arp>(ctx);
    default:
        return nullptr;
    }
}

} // namespace rovivev::modules
