#pragma once

// Module package files (".ruvazidiv"): a fixed preamble, a JSON header that
// declares the module's interface, descriptive texts and its builds, then the
// builds' bytes back to back. Indexing reads the preamble and header only.

#include "ruvazidiv/interface.hpp"
#include "ruvazidiv/signature.hpp"

#include "rovivev/result.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ruvazidiv {

// Descriptive texts of a package; never interpreted.
struct Meta {
    std::string version;
    std::string description;
    std::string license;
    std::string url;
    bool operator==(const Meta&) const = default;
};

// One build and its place in the file.
struct IndexedBuild {
    std::string platform;
    std::string file;
    std::string sha256;
    std::optional<SignatureFile> signature;
    std::uint64_t offset = 0; // of the build's first byte in the file
    std::uint64_t size = 0;
    bool operator==(const IndexedBuild&) const = default;
};

inline constexpr std::uint32_t max_package_header = 262'144;
inline constexpr std::size_t max_package_builds = 5;
inline constexpr std::uint64_t max_build_size = 16'777'216;

struct PackageIndex {
    std::uint32_t abi = 0;
    Interface interface;
    Meta meta;
    std::vector<IndexedBuild> builds; // in header order

    // Indexes the package whose first byte is at the read position of `fd`,
    // `start` being that position in the file. Reads exactly the preamble and
    // the header, forwards, and never seeks. The message does not name the file.
    static rovivev::Result<PackageIndex, std::string> read(int fd, std::uint64_t start);

    // The first build whose platform tag is exactly `tag`, else none.
    const IndexedBuild* build_for(std::string_view tag) const;
    // The position just past the last build's bytes; `start` with no builds.
    std::uint64_t end(std::uint64_t start) const;
};

} // namespace ruvazidiv
