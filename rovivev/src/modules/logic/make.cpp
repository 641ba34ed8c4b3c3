/*
 * Picks the class for a position in the kind table and returns a new module, or null when the
 * position belongs to another family. The gates, comparators, converters, counters and timed
 * modules come from separate headers and meet only in this switch.
 */
#include "modules/make.hpp"

#include "modules/logic/converters.hpp"
#include "modules/logic/counters.hpp"
#include "modules/logic/delay.hpp"
#include "modules/logic/flip_flop.hpp"
#include "modules/logic/pulse.hpp"
#include "modules/logic/simple.hpp"

namespace rovivev::modules {

// Makes the legacy logic modules.
module::Box make_logic(std::size_t index, const Context&) {
    using namespace logic;
    switch (index) {
    case kind_index("Invert"):
        // The kinds passed to module::stateless have no data members, so their outputs follow from
        // the current inputs alone.
        return module::stateless<Invert>();
    case kind_index("Gate"):
        return module::make<gate::Gate>();
    case kind_index("Delay"):
        return module::make<delay::Delay>();
    case kind_index("Pulse"):
        return module::make<pulse::Pulse>();
    case kind_index("CompLev"):
        // Unlike CompSig, this comparator stores the level of its knob, so it goes through
        // module::make.
        return module::make<compare::CompLev>();
    case kind_index("CompSig"):
        return module::stateless<compare::CompSig>();
    case kind_index("ADConv"):
        return module::stateless<converters::ADConv>();
    case kind_index("DAConv"):
        return module::stateless<converters::DAConv>();
    case kind_index("E8Counter"):
        return module::make<counters::E8Counter>();
    case kind_index("BinCounter"):
        return module::make<counters::BinCounter>();
    case kind_index("FlipFlop"):
        return module::make<flip_flop::FlipFlop>();
    default:
        return nullptr;
    }
}

} // namespace rovivev::modules
