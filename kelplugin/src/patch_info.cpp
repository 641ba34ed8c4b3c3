/*
 * Gathers display facts about a patch: a name for each macro, which macros are in use, and the
 * voice mode as text. The PatchInfo constructor calls all three functions and keeps their results
 * beside the name, path and warnings moved into it. The functions only read the patch and share no
 * state.
 */
#include "kelplugin/patch_info.hpp"

#include <algorithm>
#include <string_view>

namespace kelplugin {

using rovivev::patch::Patch;

std::array<std::string, macro_count> macro_names(const Patch& patch) {
    static constexpr std::string_view sources[8] = {"Wheel",   "Velocity", "Keyboard", "AfTouch",
                                                    "Sustain", "Ctrl Ped", "P.Stick",  "G.Wheel1"};
    // With active_variation out of range the modes stay zero, so the names start out as "Macro 1"
    // and so on.
    rovivev::patch::PatchSettings settings;
    settings.morph_modes = {};
    if (patch.active_variation < patch.variations.size())
        settings = patch.variations[patch.active_variation].settings;

    std::array<std::string, macro_count> names;
    for (std::size_t i = 0; i < macro_count; ++i) {
        std::uint8_t mode = i < 8 ? settings.morph_modes[i] : 0;
        if (i < 8 && mode == 1)
            names[i] = sources[i];
        else if (i == 4 && mode == 2)
            names[i] = "G.Wheel2";
        else
            names[i] = "Macro " + std::to_string(i + 1);
    }
    for (const auto& label : patch.labels) {
        const auto* s = label.target.as_setting();
        // Params 8 to 23 of block 1 stand for macros 0 to 15, so param 10 names macro 2.
        if (s == nullptr || s->block != 1 || s->param < 8 || s->param - 8 > 15)
            continue;
        if (label.names.empty() || label.names.front().empty())
            continue;
        // On param 10 the label "Group 3" is passed over, and macro 2 keeps the name chosen from
        // its mode.
        if (label.names.front() == "Group " + std::to_string(s->param - 7))
            continue;
        names[s->param - 8] = label.names.front();
    }
    return names;
}

// Counts morphs of every variation, not just the active one.
std::array<bool, macro_count> used_macros(const Patch& patch) {
    std::array<bool, macro_count> used{};
    for (const auto& m : patch.morphs)
        if (m.knob < macro_count)
            used[m.knob] = true;
    for (const auto& v : patch.variations)
        for (const auto& m : v.morphs)
            if (m.knob < macro_count)
                used[m.knob] = true;
    return used;
}

std::string voice_text(const Patch& patch) {
    using rovivev::patch::VoiceMode;
    if (patch.voice_mode == VoiceMode::poly)
        return "Poly, " + std::to_string(patch.voices.value_or(2)) + " voices";
    if (patch.voice_mode == VoiceMode::legato)
        return "Legato";
    return "Mono";
}

// The member macro_names hides the function of that name, hence the qualified call. A patch with
// no variations reports 1, one with 12 reports 8.
PatchInfo::PatchInfo(std::string name_, std::optional<std::string> path_, const Patch& patch,
                     std::vector<std::string> warnings_)
    : name(std::move(name_)), voices(voice_text(patch)), macro_names(kelplugin::macro_names(patch)),
      warnings(std::move(warnings_)), notes(patch.notes), path(std::move(path_)),
      used(used_macros(patch)), variations(std::clamp<std::size_t>(patch.variations.size(), 1, 8)) {
}

} // namespace kelplugin
