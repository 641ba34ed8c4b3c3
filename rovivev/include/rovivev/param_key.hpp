#pragma once

// A knob of a module named by module id and knob index, as a key of the
// engine's lookup tables.

#include <cstddef>
#include <cstdint>
#include <functional>

namespace rovivev {

struct ParamKey {
    std::uint32_t module = 0;
    std::uint64_t knob = 0;
    bool operator==(const ParamKey&) const = default;
};

struct ParamKeyHash {
    std::size_t operator()(const ParamKey& k) const noexcept {
        return std::hash<std::uint64_t>{}(k.knob * 0x9e3779b97f4a7c15ULL ^ k.module);
    }
};

} // namespace rovivev
