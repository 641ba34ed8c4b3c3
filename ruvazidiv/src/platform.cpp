/*
 * Holds the fixed platform tag that signed claims must equal byte for byte, and turns known tags
 * into display names, with a general phrase for a tag outside the table.
 */
#include "ruvazidiv/platform.hpp"

#include <array>
#include <utility>

namespace ruvazidiv {

std::string_view platform() {
    return "linux-x64";
}

std::string_view platform_name(std::string_view tag) {
    static constexpr std::array<std::pair<std::string_view, std::string_view>, 5> names = {{
        {"linux-x64", "Linux"},
        {"linux-arm64", "Linux on ARM"},
        {"macos-universal", "macOS"},
        {"windows-x64", "Windows"},
        {"windows-arm64", "Windows on ARM"},
    }};
    for (const auto& [known, name] : names)
        if (known == tag)
            return name;
    return "another platform";
}

} // namespace ruvazidiv
