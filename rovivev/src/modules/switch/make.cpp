/*
 * Turns a kind index into a new switch or multiplexer, or null when no case matches. Several kinds
 * share one class: some pairs of labels fall through to the same module, while the selector and
 * destination switches take their number of ways as a constructor argument.
 */
#include "modules/make.hpp"

#include "modules/switch/mux.hpp"
#include "modules/switch/switches.hpp"
#include "modules/switch/value_switch.hpp"

namespace rovivev::modules {

// Makes the legacy switches.
module::Box make_switch(std::size_t index, const Context&) {
    using namespace switches;
    switch (index) {
    case kind_index("swOnOffT"):
    case kind_index("swOnOffM"):
        return module::make<SwOnOff>();
    case kind_index("sw12"):
    case kind_index("sw12M"):
        return module::make<Sw12>();
    case kind_index("sw21"):
    case kind_index("sw21M"):
        return module::make<Sw21>();
    case kind_index("sw41"):
        return module::make<SwSel>(4u);
    case kind_index("sw81"):
        return module::make<SwSel>(8u);
    case kind_index("sw14"):
        return module::make<SwDest>(4u);
    case kind_index("sw18"):
        return module::make<SwDest>(8u);
    case kind_index("ValSw1"):
        return module::make<ValSw1>();
    case kind_index("ValSw2"):
        return module::make<ValSw2>();
    case kind_index("Mux81"):
        // The ticks of Mux81 and Mux18 use nothing but their inputs, which suits stateless; Mux81X
        // also reads its window and goes through make.
        return module::stateless<mux::Mux81>();
    case kind_index("Mux18"):
        return module::stateless<mux::Mux18>();
    case kind_index("Mux81X"):
        return module::make<mux::Mux81X>();
    case kind_index("WindSw"):
        return module::make<WindSw>();
    default:
        return nullptr;
    }
}

} // namespace rovivev::modules
