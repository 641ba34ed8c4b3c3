/*
 * Builds a constant table that describes mixers, crossfaders, panners and faders by their ports
 * and knobs; no audio is processed here. Small constexpr helpers make the port and knob entries,
 * named arrays group them per module, and the rows of the table refer to those arrays. An input
 * tied to a knob stores that knob's position in the row's own parameter list, so the order of a
 * parameter array and the numbers in its input array must change together. Several arrays serve
 * more than one row, which makes their layout a shared contract. The table is handed out as a
 * read-only span.
 */
#include "spec_rows/rows.hpp"

// Legacy mixers, faders and panners. Every port carries audio.

namespace rovivev::spec::rows {

namespace {

// The signal is left out, so these ports take PortSpec's default; that default has to be audio for
// the note above to hold.
constexpr PortSpec port(std::string_view name) {
    return {.name = name};
}

// An input whose level (or modulation amount) is set by `knob`.
constexpr PortSpec port(std::string_view name, std::uint8_t knob) {
    // The number is a zero-based index into the params of the row that uses the port. Zero is a
    // real index, the first knob, so port("in", 0) differs from port("in"), which names no knob.
    // Nothing here checks that the index fits the list.
    return {.name = name, .knob = knob};
}

// A 0..127 knob that the module interprets itself (levels, pans, positions).
constexpr ParamSpec legacy(std::string_view name, float default_) {
    // Linear over 0 to 127 and marked Mapping::legacy(), in contrast to amount(), whose value
    // arrives already scaled as a fraction.
    return {.name = name,
            .min = 0,
            .max = 127,
            .default_ = default_,
            .mapping = Mapping::legacy(),
            .scaling = Scaling::linear};
}

// Levels start at 100 rather than at the top of the range, 127. Change it here and the starting
// level of each mixer built with this helper changes.
constexpr ParamSpec level(std::string_view name) {
    return legacy(name, 100);
}

// A modulation-amount knob, received as value/128.
constexpr ParamSpec amount(std::string_view name) {
    // Starts at 0, so a patched modulation has an amount of zero until the knob is raised. A
    // setting of 64 arrives as 0.5 and the top setting, 127, as 127/128 or about 0.992, so full
    // scale is not quite reached.
    return {.name = name,
            .min = 0,
            .max = 127,
            .default_ = 0,
            .mapping = Mapping::fraction(),
            .scaling = Scaling::linear};
}

// An "On", "Inv", "Pad", "ExpLin" or "LogLin" button.
constexpr ParamSpec button(std::string_view name, float max, float default_) {
    // Stepped over whole settings from 0 to max, so max 1 gives two positions and max 2 gives
    // three. Both occur under the name "Pad": Mix41C has two positions, while Mix81A, Mix81B and
    // MixFader have three.
    return {.name = name,
            .min = 0,
            .max = max,
            .default_ = default_,
            .mapping = Mapping::plain(),
            .scaling = Scaling::stepped};
}

// Starts at 1, so a channel is switched on by default.
constexpr ParamSpec on(std::string_view name) {
    return button(name, 1, 1);
}
// Three positions, 0 to 2, starting at 0. Its index differs from mixer to mixer because it follows
// the channel knobs.
constexpr ParamSpec exp_lin() {
    return button("ExpLin", 2, 0);
}

constexpr PortSpec out[] = {port("out")};
// Names are spelled outL and outR here but OutL and OutR in mix_stereo_out, so the two lists are
// not interchangeable where ports are looked up by name.
constexpr PortSpec stereo_out[] = {port("outL"), port("outR")};

// The input points at Level, entry 0 of mix11_params. The chain input names no knob.
constexpr PortSpec mix11a_in[] = {port("in", 0), port("chain")};
// Shared by Mix11A and Mix11S, so one Level and one On serve both the mono and the stereo version.
constexpr ParamSpec mix11_params[] = {level("Level"), on("On"), exp_lin()};

// No knob index is given although the row has a Level, unlike the mono mix11a_in.
constexpr PortSpec mix11s_in[] = {port("inL"), port("inR"), port("chainL"), port("chainR")};

// Indices 0 and 2 skip the On buttons, because mix21a_params alternates Level and On: Level2 is
// the third entry.
constexpr PortSpec mix21a_in[] = {port("in1", 0), port("in2", 2), port("chain")};
constexpr ParamSpec mix21a_params[] = {level("Level1"), on("On1"), level("Level2"), on("On2"),
                                       exp_lin()};

// Here the indices are 1 and 3, since each Inv button in mix21b_params comes before its level.
// Reusing the 0 and 2 of mix21a_in would tie the inputs to Inv1 and Inv2.
constexpr PortSpec mix21b_in[] = {port("in1", 1), port("in2", 3), port("chain")};
constexpr ParamSpec mix21b_params[] = {button("Inv1", 1, 0), level("Level1"), button("Inv2", 1, 0),
                                       level("Level2"), exp_lin()};

// Plain inputs with no knob index; the Mix41A row has no params for one to point into.
constexpr PortSpec mix41a_in[] = {port("in1"), port("in2"), port("in3"), port("in4")};

// Used by both Mix41B and Mix41C, so both parameter lists must keep Level1 to Level4 as entries 0
// to 3.
constexpr PortSpec mix41b_in[] = {port("in1", 0), port("in2", 1), port("in3", 2), port("in4", 3),
                                  port("chain")};
constexpr ParamSpec mix41b_params[] = {level("Level1"), level("Level2"), level("Level3"),
                                       level("Level4"), exp_lin()};
// The extra controls come after the four levels, which keeps the indices in mix41b_in valid: On1
// to On4 are 4 to 7, Pad is 8 and ExpLin is 9. Inserting an entry ahead of the levels would shift
// the inputs onto the wrong knobs.
constexpr ParamSpec mix41c_params[] = {
    level("Level1"), level("Level2"), level("Level3"), level("Level4"),     on("On1"),
    on("On2"),       on("On3"),       on("On4"),       button("Pad", 1, 0), exp_lin(),
};

// Eight inputs in left and right pairs against four levels. Input positions don't match level
// positions: in3L is entry 4 here, while Level3 is entry 2 of mix41s_params. These ports carry no
// knob index.
constexpr PortSpec mix41s_in[] = {port("in1L"),   port("in1R"),  port("in2L"), port("in2R"),
                                  port("in3L"),   port("in3R"),  port("in4L"), port("in4R"),
                                  port("chainL"), port("chainR")};
constexpr ParamSpec mix41s_params[] = {
    level("Level1"), level("Level2"), level("Level3"), level("Level4"), on("On1"),
    on("On2"),       on("On3"),       on("On4"),       exp_lin(),
};

constexpr PortSpec mix81a_in[] = {port("in1"), port("in2"), port("in3"), port("in4"),
                                  port("in5"), port("in6"), port("in7"), port("in8")};
// The only knob of Mix81A, with three positions and no levels beside it.
constexpr ParamSpec mix81a_params[] = {button("Pad", 2, 0)};

// Shared by Mix81B and MixFader, which therefore both start their lists with Level1 to Level8 at 0
// to 7. Input n uses index n - 1, so in8 points at 7.
constexpr PortSpec mix81_in[] = {port("in1", 0), port("in2", 1), port("in3", 2),
                                 port("in4", 3), port("in5", 4), port("in6", 5),
                                 port("in7", 6), port("in8", 7), port("chain")};
// ExpLin is entry 8 and Pad entry 9, the reverse of their order in mix41c_params.
constexpr ParamSpec mix81b_params[] = {
    level("Level1"), level("Level2"), level("Level3"), level("Level4"), level("Level5"),
    level("Level6"), level("Level7"), level("Level8"), exp_lin(),       button("Pad", 2, 0),
};
// Levels fill 0 to 7, On buttons 8 to 15, then ExpLin at 16 and Pad at 17. Channel 3, for example,
// has its level at 2 and its button at 10.
constexpr ParamSpec mix_fader_params[] = {
    level("Level1"), level("Level2"), level("Level3"),     level("Level4"), level("Level5"),
    level("Level6"), level("Level7"), level("Level8"),     on("On1"),       on("On2"),
    on("On3"),       on("On4"),       on("On5"),           on("On6"),       on("On7"),
    on("On8"),       exp_lin(),       button("Pad", 2, 0),
};

constexpr PortSpec mix_stereo_in[] = {port("in1", 0), port("in2", 1), port("in3", 2),
                                      port("in4", 3), port("in5", 4), port("in6", 5)};
// Also the output list of Pan, not just of MixStereo.
constexpr PortSpec mix_stereo_out[] = {port("OutL"), port("OutR")};
// Levels are entries 0 to 5, pans 6 to 11 and Master is 12, so the pan of a channel sits six
// places after its level: Level4 is 3 and Pan4 is 9. The inputs refer to the levels alone. Pans
// start at 64, next to the middle of 0 to 127.
constexpr ParamSpec mix_stereo_params[] = {
    level("Level1"),    level("Level2"),    level("Level3"),    level("Level4"),
    level("Level5"),    level("Level6"),    legacy("Pan1", 64), legacy("Pan2", 64),
    legacy("Pan3", 64), legacy("Pan4", 64), legacy("Pan5", 64), legacy("Pan6", 64),
    level("Master"),
};

// Only the modulation input has a knob, entry 0 of xfade_params, which is its amount and not the
// Mix position.
constexpr PortSpec xfade_in[] = {port("in1"), port("in2"), port("mod", 0)};
constexpr ParamSpec xfade_params[] = {amount("ModAmount"), legacy("Mix", 64),
                                      button("LogLin", 1, 0)};

// Mod points at PanMod, which must stay ahead of Pan in pan_params.
constexpr PortSpec pan_in[] = {port("In"), port("Mod", 0)};
constexpr ParamSpec pan_params[] = {amount("PanMod"), legacy("Pan", 64), button("LogLin", 1, 0)};

// Mod uses index 1 because the fade position comes first in fade1_params and the modulation amount
// second, the other way round from XFade and Pan.
constexpr PortSpec fade1_in[] = {port("In"), port("Mod", 1)};
constexpr PortSpec fade1_out[] = {port("Out1"), port("Out2")};
// FadeMod goes through legacy() rather than amount(), so it is declared with the legacy mapping
// and not as value/128 like ModAmount and PanMod.
constexpr ParamSpec fade1_params[] = {legacy("OutLvl", 64), legacy("FadeMod", 0)};

// Mirrors Fade1 with two inputs and one output, and likewise takes its modulation amount from
// entry 1.
constexpr PortSpec fade2_in[] = {port("In1"), port("In2"), port("Mod", 1)};
constexpr PortSpec fade2_out[] = {port("Out")};
constexpr ParamSpec fade2_params[] = {legacy("InLvl", 64), legacy("FadeMod", 0)};

// Each row pairs an input array with the parameter array its knob indices refer to, so swap the
// two together. Mix41A alone has no .params. Mix11A and Mix11S, Mix41B and Mix41C, and Mix81B and
// MixFader share an array between them, so check the partner row before editing one.
constexpr Spec specs[] = {
    {.kind = "Mix11A",
     .category = "mixer",
     .inputs = mix11a_in,
     .outputs = out,
     .params = mix11_params,
     .legacy = true,
     .legacy_type = 184},
    {.kind = "Mix11S",
     .category = "mixer",
     .inputs = mix11s_in,
     .outputs = stereo_out,
     .params = mix11_params,
     .legacy = true,
     .legacy_type = 185},
    {.kind = "Mix21A",
     .category = "mixer",
     .inputs = mix21a_in,
     .outputs = out,
     .params = mix21a_params,
     .legacy = true,
     .legacy_type = 194},
    {.kind = "Mix21B",
     .category = "mixer",
     .inputs = mix21b_in,
     .outputs = out,
     .params = mix21b_params,
     .legacy = true,
     .legacy_type = 66},
    {.kind = "Mix41A",
     .category = "mixer",
     .inputs = mix41a_in,
     .outputs = out,
     .legacy = true,
     .legacy_type = 193},
    {.kind = "Mix41B",
     .category = "mixer",
     .inputs = mix41b_in,
     .outputs = out,
     .params = mix41b_params,
     .legacy = true,
     .legacy_type = 19},
    {.kind = "Mix41C",
     .category = "mixer",
     .inputs = mix41b_in,
     .outputs = out,
     .params = mix41c_params,
     .legacy = true,
     .legacy_type = 123},
    {.kind = "Mix41S",
     .category = "mixer",
     .inputs = mix41s_in,
     .outputs = stereo_out,
     .params = mix41s_params,
     .legacy = true,
     .legacy_type = 140},
    {.kind = "Mix81A",
     .category = "mixer",
     .inputs = mix81a_in,
     .outputs = out,
     .params = mix81a_params,
     .legacy = true,
     .legacy_type = 116},
    {.kind = "Mix81B",
     .category = "mixer",
     .inputs = mix81_in,
     .outputs = out,
     .params = mix81b_params,
     .legacy = true,
     .legacy_type = 40},
    {.kind = "MixFader",
     .category = "mixer",
     .inputs = mix81_in,
     .outputs = out,
     .params = mix_fader_params,
     .legacy = true,
     .legacy_type = 161},
    {.kind = "MixStereo",
     .category = "mixer",
     .inputs = mix_stereo_in,
     .outputs = mix_stereo_out,
     .params = mix_stereo_params,
     .legacy = true,
     .legacy_type = 48},
    {.kind = "XFade",
     .category = "mixer",
     .inputs = xfade_in,
     .outputs = out,
     .params = xfade_params,
     .legacy = true,
     .legacy_type = 18},
    {.kind = "Pan",
     .category = "mixer",
     .inputs = pan_in,
     .outputs = mix_stereo_out,
     .params = pan_params,
     .legacy = true,
     .legacy_type = 47},
    {.kind = "Fade1",
     .category = "mixer",
     .inputs = fade1_in,
     .outputs = fade1_out,
     .params = fade1_params,
     .legacy = true,
     .legacy_type = 113},
    {.kind = "Fade2",
     .category = "mixer",
     .inputs = fade2_in,
     .outputs = fade2_out,
     .params = fade2_params,
     .legacy = true,
     .legacy_type = 114},
};

} // namespace

// The span views static constant data and stays valid for the whole run of the program.
std::span<const Spec> rows_legacy_mixer() {
    return specs;
}

} // namespace rovivev::spec::rows
