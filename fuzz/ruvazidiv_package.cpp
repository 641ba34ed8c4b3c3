// Feeds arbitrary bytes, as a file, to the module package reader: it must give
// an index or a message for every input, and an index keeps the caps and
// places the builds back to back after the header.

#include "ruvazidiv/package.hpp"

#include "ruvazidiv_file.hpp"

#include <unistd.h>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const int fd = input_file(data, size);
    constexpr std::uint64_t start = 1000;
    auto index = ruvazidiv::PackageIndex::read(fd, start);
    ::close(fd);
    if (!index)
        return 0;
    if (size < 14 || index->builds.size() > ruvazidiv::max_package_builds)
        __builtin_trap();
    std::uint64_t p = start + 14 + header_length(data);
    for (const ruvazidiv::IndexedBuild& b : index->builds) {
        if (b.offset != p || b.size > ruvazidiv::max_build_size)
            __builtin_trap();
        p += b.size;
    }
    if (index->end(start) != p)
        __builtin_trap();
    return 0;
}
