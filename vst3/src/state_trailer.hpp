#pragma once

// The framework's trailer on a saved state. When a host saves, the framework
// appends its own data to the plug-in's: 8 zero bytes, its private data, the
// private data's size (8 bytes, little-endian) and the text "JUCEPrivateData".
// Reading a blob a host hands back splits it there; the size the trailer gives
// is checked against the bytes actually there before anything is cut. The VST3
// wrapper reads every blob through this, and the state fuzz target drives it.
// Free of the framework, so that the fuzz target compiles it as it ships.

#include "rovivev/result.hpp"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace kelplugin::vst3 {

inline constexpr std::string_view trailer_mark = "JUCEPrivateData";

struct StateParts {
    std::span<const std::uint8_t> plugin;    // the plug-in's own state
    std::span<const std::uint8_t> framework; // the framework's private data
};

// A blob without the trailer is all the plug-in's. Refused, with why: an empty
// blob, a trailer whose size does not fit in the blob, and a trailer with none
// of the plug-in's bytes before it.
rovivev::Result<StateParts, std::string> split_state(std::span<const std::uint8_t> blob);

// The framework's entry point gives a pointer and a signed size; a missing or
// non-positive one is no bytes.
inline std::span<const std::uint8_t> state_bytes(const void* data, int size) {
    if (data == nullptr || size <= 0)
        return {};
    return {static_cast<const std::uint8_t*>(data), static_cast<std::size_t>(size)};
}

} // namespace kelplugin::vst3
