// Any bytes: reading never crashes, and a patch that reads writes a text that
// reads back as the same patch.
#include "rovivev/json/record.hpp"
#include "rovivev/patch/patch.hpp"

#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using rovivev::patch::Patch;
    std::string_view text(reinterpret_cast<const char*>(data), size);
    auto patch = Patch::from_json(text);
    if (!patch)
        return 0;
    std::string written = patch->to_json();
    auto back = rovivev::json::read_document(
        written, [](rovivev::json::Reader& in) { return Patch::read(in); });
    if (!back || !(*back == *patch) || back->to_json() != written)
        std::abort();
    std::string compact = patch->to_compact_json();
    auto again = rovivev::json::read_document(
        compact, [](rovivev::json::Reader& in) { return Patch::read(in); });
    if (!again || !(*again == *patch))
        std::abort();
    return 0;
}
