// Feeds arbitrary bytes, as a file, to the module bundle reader: it must give
// an index or a message for every input, and every package's builds lie after
// the packages before it, within the caps.

#include "ruvazidiv/bundle.hpp"

#include "ruvazidiv_file.hpp"

#include <unistd.h>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const int fd = input_file(data, size);
    auto index = ruvazidiv::BundleIndex::read(fd);
    ::close(fd);
    if (!index)
        return 0;
    if (size < 14 || index->packages.size() > ruvazidiv::max_bundle_modules)
        __builtin_trap();
    // Each package starts at or after the end of the one before it.
    std::uint64_t p = 14 + header_length(data);
    for (const ruvazidiv::PackageIndex& package : index->packages) {
        if (package.builds.size() > ruvazidiv::max_package_builds)
            __builtin_trap();
        if (package.builds.empty())
            continue;
        std::uint64_t at = package.builds.front().offset;
        if (at < p + 14)
            __builtin_trap();
        for (const ruvazidiv::IndexedBuild& b : package.builds) {
            if (b.offset != at || b.size > ruvazidiv::max_build_size)
                __builtin_trap();
            at += b.size;
        }
        p = at;
    }
    return 0;
}
