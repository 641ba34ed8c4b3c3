// Feeds arbitrary text to the local library index reader: whatever reads must
// be written and read back as the same entries.

#include "kelplugin/library/index.hpp"

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace lib = kelplugin::library;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    auto index = lib::Index::parse(text);
    if (!index)
        return 0;
    auto written = lib::Index::text(index->items);
    if (!written)
        __builtin_trap(); // what reads is text, so it writes
    auto again = lib::Index::parse(*written);
    if (!again || again->items != index->items)
        __builtin_trap();
    return 0;
}
