// Feeds arbitrary bytes to the .pch2 import: every input must give a patch or
// a refusal, never read outside the bytes, and a refusal must carry a text.

#include "rovivev/pch2/pch2.hpp"

#include <cstddef>
#include <cstdint>
#include <span>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto result = rovivev::patch::parse_pch2(std::span(data, size), "fuzz");
    if (!result.ok() && result.error().text.empty())
        __builtin_trap();
    return 0;
}
