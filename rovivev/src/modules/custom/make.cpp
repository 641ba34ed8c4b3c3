/*
 * Turns a kind's index into a new module object, with one case for each starter kind. The switch
 * compares the index with kind_index() of the kind's name, so a number is tied to the name and not
 * to the order of the cases. Each case picks the concrete class and one of two builders,
 * module::make or module::stateless, and the caller gets back a module::Box. An index from outside
 * this list gives nullptr.
 */
#include "modules/make.hpp"

#include "modules/custom/env.hpp"
#include "modules/custom/filter.hpp"
#include "modules/custom/fx.hpp"
#include "modules/custom/io.hpp"
#include "modules/custom/level.hpp"
#include "modules/custom/mix.hpp"
#include "modules/custom/modulation.hpp"
#include "modules/custom/osc.hpp"

namespace rovivev::modules {

// Makes the starter kinds ("custom/").
module::Box make_custom(std::size_t index, const Context& ctx) {
    using namespace custom;
    // Case labels must be constants, so kind_index() is worked out at compile time, and two names
    // with the same index would not compile.
    switch (index) {
    case kind_index("custom/Constant"):
        return module::make<io::Constant>();
    case kind_index("custom/Keyboard"):
        return module::stateless<io::Keyboard>();
    case kind_index("custom/Out2"):
        return module::make<io::Out2>();
    case kind_index("custom/OscA"):
        return module::make<osc::OscA>();
    case kind_index("custom/OscSine"):
        return module::make<osc::OscSine>();
    case kind_index("custom/Noise"):
        return module::make<osc::Noise>();
    case kind_index("custom/FltMulti"):
        return module::make<filter::FltMulti>();
    case kind_index("custom/FltLadder"):
        return module::make<filter::FltLadder>();
    case kind_index("custom/EnvADSR"):
        return module::make<env::EnvADSR>();
    case kind_index("custom/EnvAD"):
        return module::make<env::EnvAD>();
    case kind_index("custom/LfoA"):
        return module::make<modulation::LfoA>();
    case kind_index("custom/SampleHold"):
        return module::make<modulation::SampleHold>();
    case kind_index("custom/LevMult"):
        return module::stateless<level::LevMult>();
    case kind_index("custom/LevAmp"):
        return module::make<level::LevAmp>();
    case kind_index("custom/LevAdd"):
        return module::make<level::LevAdd>();
    case kind_index("custom/Invert"):
        return module::stateless<level::Invert>();
    case kind_index("custom/LevScaler"):
        return module::make<level::LevScaler>();
    case kind_index("custom/Mix2"):
        return module::make<mix::Mix2>();
    case kind_index("custom/Mix4"):
        return module::make<mix::Mix4>();
    case kind_index("custom/Mix8"):
        return module::make<mix::Mix8>();
    case kind_index("custom/Pan"):
        return module::make<mix::Pan>();
    case kind_index("custom/XFade"):
        // XFade has no fields and its output depends on this tick's inputs alone, so it goes
        // through stateless(), as Switch2 does; Mix2 and Pan hold knob values and use make().
        return module::stateless<mix::XFade>();
    case kind_index("custom/Switch2"):
        return module::stateless<mix::Switch2>();
    case kind_index("custom/Overdrive"):
        return module::make<fx::Overdrive>();
    case kind_index("custom/ClipLev"):
        return module::make<fx::ClipLev>();
    case kind_index("custom/Delay"):
        // The one kind here that needs the context: Delay::make(ctx) runs first and its result is
        // handed to module::make.
        return module::make<fx::Delay>(fx::Delay::make(ctx));
    case kind_index("custom/NoteScaler"):
        return module::stateless<io::NoteScaler>();
    // The caller has to test the box before using it.
    default:
        return nullptr;
    }
}

} // namespace rovivev::modules
