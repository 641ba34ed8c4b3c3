#pragma once

// Module bundle files (".kelbundle"): a fixed preamble, a JSON header listing
// the packages, then whole package images back to back.

#include "ruvazidiv/package.hpp"

#include "rovivev/result.hpp"

#include <string>
#include <vector>

namespace ruvazidiv {

inline constexpr std::uint32_t max_bundle_header = 1'048'576;
inline constexpr std::size_t max_bundle_modules = 1024;

struct BundleIndex {
    std::string name;
    std::string vendor;
    std::string version;
    // One index per package, in file order; build offsets count from the start
    // of the bundle file.
    std::vector<PackageIndex> packages;

    // Indexes the bundle in `fd`, positioned at its start; reads and seeks the
    // file, which the caller closes. The message does not name the file.
    static rovivev::Result<BundleIndex, std::string> read(int fd);
};

} // namespace ruvazidiv
