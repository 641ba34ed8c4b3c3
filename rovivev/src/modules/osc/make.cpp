/*
 * Turns a kind's index into a newly made sound source. Each case label is worked out at compile
 * time from the kind's name, so the switch compares plain numbers at run time. All but one of the
 * cases build their module without looking at the context. The string oscillator goes through its
 * own factory instead, because it takes the context as it is made.
 */
#include "modules/make.hpp"

#include "modules/osc/drum_synth.hpp"
#include "modules/osc/dx_router.hpp"
#include "modules/osc/fm_operator.hpp"
#include "modules/osc/met_noise.hpp"
#include "modules/osc/noise.hpp"
#include "modules/osc/osc_a.hpp"
#include "modules/osc/osc_b.hpp"
#include "modules/osc/osc_c.hpp"
#include "modules/osc/osc_d.hpp"
#include "modules/osc/osc_dual.hpp"
#include "modules/osc/osc_master.hpp"
#include "modules/osc/osc_noise.hpp"
#include "modules/osc/osc_perc.hpp"
#include "modules/osc/osc_pm.hpp"
#include "modules/osc/osc_shp.hpp"
#include "modules/osc/osc_string.hpp"

namespace rovivev::modules {

// Makes the legacy oscillators, noise and percussion sources; null for kinds
// not made here and for a kind whose memory cannot be had.
module::Box make_osc(std::size_t index, const Context& ctx) {
    // The labels must be constant expressions and differ from each other, or the switch does not
    // compile. A new kind needs both its header above and a case here; without the case its index
    // falls through to the null at the end.
    switch (index) {
    case kind_index("OscA"):
        return module::make<osc::osc_a::OscA>();
    case kind_index("OscB"):
        return module::make<osc::osc_b::OscB>();
    case kind_index("OscC"):
        return module::make<osc::osc_c::OscC>();
    case kind_index("OscD"):
        return module::make<osc::osc_d::OscD>();
    case kind_index("OscPM"):
        return module::make<osc::osc_pm::OscPM>();
    case kind_index("OscDual"):
        return module::make<osc::osc_dual::OscDual>();
    case kind_index("OscMaster"):
        return module::make<osc::osc_master::OscMaster>();
    case kind_index("OscShpA"):
        return module::make<osc::osc_shp_a::OscShpA>();
    case kind_index("OscShpB"):
        return module::make<osc::osc_shp_b::OscShpB>();
    case kind_index("Operator"):
        return module::make<osc::fm_operator::Operator>();
    case kind_index("DXRouter"):
        return module::make<osc::dx_router::DXRouter>();
    case kind_index("Noise"):
        return module::make<osc::noise::Noise>();
    case kind_index("OscNoise"):
        return module::make<osc::osc_noise::OscNoise>();
    case kind_index("MetNoise"):
        return module::make<osc::met_noise::MetNoise>();
    case kind_index("OscPerc"):
        return module::make<osc::osc_perc::OscPerc>();
    case kind_index("DrumSynth"):
        return module::make<osc::drum_synth::DrumSynth>();
    case kind_index("OscString"):
        // The context is handed on only here, and the result of create() is returned as it comes,
        // so a null from it reaches the caller, who must test for it.
        return osc::osc_string::OscString::create(ctx);
    default:
        // An index that belongs to another family of modules is a normal input here, not an error.
        return nullptr;
    }
}

} // namespace rovivev::modules
