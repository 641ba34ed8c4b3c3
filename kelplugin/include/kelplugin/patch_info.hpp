#pragma once

// What the editor shows of the playing patch.

#include "rovivev/patch/patch.hpp"

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace kelplugin {

inline constexpr std::size_t macro_count = 16;

// The names of the 16 macro knobs of a patch.
std::array<std::string, macro_count> macro_names(const rovivev::patch::Patch& patch);
// Which macros a morph of the patch or of any of its variations uses.
std::array<bool, macro_count> used_macros(const rovivev::patch::Patch& patch);
// "Poly, N voices", "Mono" or "Legato".
std::string voice_text(const rovivev::patch::Patch& patch);

struct PatchInfo {
    std::string name;
    std::string voices;
    std::array<std::string, macro_count> macro_names;
    std::vector<std::string> warnings;
    std::string notes;
    std::optional<std::string> path;
    std::array<bool, macro_count> used{};
    std::size_t variations = 0;
    bool edited = false;

    PatchInfo() = default;
    PatchInfo(std::string name, std::optional<std::string> path, const rovivev::patch::Patch& patch,
              std::vector<std::string> warnings);
};

} // namespace kelplugin
