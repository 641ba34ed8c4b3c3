/*
 * Serves the built-in patches as a fixed table of display names and embedded texts, with the
 * default patch's text kept apart from that table.
 */
#include "kelplugin/factory.hpp"

#include "embedded_patches.hpp"

#include <array>

namespace kelplugin {

std::span<const FactoryPatch> factory_patches() {
    // The table is static because the returned span only points into it. Its length is
    // factory_count: an extra row wouldn't compile, while a missing one would leave an empty entry
    // at the end.
    static const std::array<FactoryPatch, factory_count> table = {{
        {"PWM Lead", embedded::pwm_lead},
        {"Seq Acid", embedded::seq_acid},
        {"Euclid Kit", embedded::euclid_kit},
        {"Wavetable Drift", embedded::wavetable_drift},
        {"Logic Bleeps", embedded::logic_bleeps},
        {"Vocoder Beat", embedded::vocoder_beat},
        {"Switch Harp", embedded::switch_harp},
        {"Shift Canon", embedded::shift_canon},
        {"Poly Pad", embedded::poly_pad},
        {"Ring Bells", embedded::ring_bells},
        {"Legacy Clock, Kelvane Voice", embedded::legacy_clock_kelvane_voice},
        {"Kelvane Seq, Legacy Voice", embedded::kelvane_seq_legacy_voice},
        {"Euclid Legacy Drums", embedded::euclid_legacy_drums},
        {"Legacy Keys, Kelvane Voice", embedded::legacy_keys_kelvane_voice},
    }};
    return table;
}

std::string_view default_patch_text() {
    return embedded::default_voice;
}

} // namespace kelplugin
