/*
 * Creates the level module that belongs to a kind index, picking the class by comparing the index
 * with those of known kind names. The names are resolved at compile time, as case labels must be
 * constants, so two names that shared an index would not compile. A new kind needs its own label
 * here.
 */
#include "modules/make.hpp"

#include "modules/level/constants.hpp"
#include "modules/level/env_follow.hpp"
#include "modules/level/gain.hpp"
#include "modules/level/glide.hpp"
#include "modules/level/noise_gate.hpp"
#include "modules/level/sample_hold.hpp"
#include "modules/level/shape.hpp"

namespace rovivev::modules {

// Makes the legacy level modules.
module::Box make_level(std::size_t index, const Context&) {
    using namespace level;
    switch (index) {
    case kind_index("Constant"):
        return module::make<constant::Constant>();
    case kind_index("ConstSwT"):
    // Both switch kinds share one class, which is not told which of the two it serves.
    case kind_index("ConstSwM"):
        return module::make<const_sw_t::ConstSw>();
    case kind_index("LevAmp"):
        return module::make<lev_amp::LevAmp>();
    case kind_index("LevAdd"):
        return module::make<lev_add::LevAdd>();
    case kind_index("LevMult"):
        // LevMult has no data members, so nothing needs to be kept per instance, unlike the
        // modules built with make.
        return module::stateless<lev_mult::LevMult>();
    case kind_index("ModAmt"):
        return module::make<mod_amt::ModAmt>();
    case kind_index("LevMod"):
        return module::make<lev_mod::LevMod>();
    case kind_index("LevConv"):
        return module::make<lev_conv::LevConv>();
    case kind_index("LevScaler"):
        return module::make<lev_scaler::LevScaler>();
    case kind_index("MinMax"):
        return module::stateless<min_max::MinMax>();
    case kind_index("Glide"):
        return module::make<glide::Glide>();
    case kind_index("sH"):
        return module::make<sample_hold::SampleHold>();
    case kind_index("TH"):
        return module::make<sample_hold::TrackHold>();
    case kind_index("EnvFollow"):
        return module::make<env_follow::EnvFollow>();
    case kind_index("NoiseGate"):
        return module::make<noise_gate::NoiseGate>();
    default:
        // An index that matches no label gives a null box, so the caller must check before use.
        return nullptr;
    }
}

} // namespace rovivev::modules
