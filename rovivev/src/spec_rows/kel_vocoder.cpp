/*
 * Describes one module, kel/Vocoder, whose retired Shift, Width and Release inputs name knobs 1, 2
 * and 4 of vocoder_knobs, so those positions have to hold.
 */
#include "spec_rows/kel_common.hpp"

namespace rovivev::spec::rows {

namespace {

using namespace kel;

constexpr PortSpec vocoder_in[] = {
    {.name = "Carrier"},
    {.name = "Mod"},
    {.name = "Shift", .signal = control, .retired = Retired{.rate = Rate::add(12.0f), .knob = 1}},
    {.name = "Width",
     .signal = control,
     .retired = Retired{.rate = Rate::octaves(0.4f), .knob = 2}},
    {.name = "Release",
     .signal = control,
     .retired = Retired{.rate = Rate::octaves(1.0f), .knob = 4}},
    {.name = "Freeze", .signal = logic},
};

constexpr PortSpec vocoder_out[] = {{.name = "Out"}};

// The names are band counts but the stored default is an index: 2 selects "16".
constexpr std::string_view bands[] = {"8", "12", "16", "24", "32"};

// Width runs from 0.25 to 4 around a default of 1, the exact middle by ratio, since a factor of
// four lies on either side. Shift moves by 12 semitones per step, one octave, so two steps reach
// its limit of 24.
constexpr ParamSpec vocoder_knobs[] = {
    choice("Bands", bands, 2),
    knob("Shift", "st", -24.0f, 24.0f, 0.0f),
    knob("Width", "", 0.25f, 4.0f, 1.0f, Scaling::exponential),
    knob("Attack", "s", 0.0005f, 0.1f, 0.002f, Scaling::exponential),
    knob("Release", "s", 0.002f, 2.0f, 0.04f, Scaling::exponential),
    knob("Noise", "", 0.0f, 1.0f, 0.05f),
    choice("Emphasis", off_on, 1),
    knob("Mix", "", 0.0f, 1.0f, 1.0f),
    knob("Level", "", 0.0f, 4.0f, 1.0f),
};

constexpr Spec specs[] = {
    {.kind = "kel/Vocoder",
     .category = "filter",
     .inputs = vocoder_in,
     .outputs = vocoder_out,
     .params = vocoder_knobs},
};

} // namespace

std::span<const Spec> rows_kel_vocoder() {
    return specs;
}

} // namespace rovivev::spec::rows
