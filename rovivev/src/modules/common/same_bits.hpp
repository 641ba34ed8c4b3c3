#pragma once

// Whether a run of values is steady to the bit (a -0 differs from a 0, a NaN
// matches its own bits): a stage without state then gives one value for all.

#include <bit>
#include <cstddef>
#include <cstdint>

namespace rovivev::modules::common {

// Whether all n values (n > 0) have the bits of the first.
inline bool same_bits(const float* v, std::size_t n) {
    const auto first = std::bit_cast<std::uint32_t>(v[0]);
    std::uint32_t differ = 0;
    for (std::size_t f = 0; f < n; ++f)
        differ |= std::bit_cast<std::uint32_t>(v[f]) ^ first;
    return differ == 0;
}

} // namespace rovivev::modules::common
