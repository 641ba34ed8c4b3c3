#pragma once

// The patches built into the program: the default patch that plays before any
// other is chosen, the empty patch "Init" and the 14 factory patches.

#include <cstddef>
#include <span>
#include <string_view>

namespace kelplugin {

struct FactoryPatch {
    std::string_view name;
    std::string_view text;
};

inline constexpr std::size_t factory_count = 14;

// The factory patches, numbered from 0.
std::span<const FactoryPatch> factory_patches();

// The JSON text of the built-in default patch "Default Voice".
std::string_view default_patch_text();

// The built-in empty patch.
inline constexpr std::string_view empty_patch_text =
    R"({"name": "Init", "modules": [], "cables": []})";

} // namespace kelplugin
