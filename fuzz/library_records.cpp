// Feeds arbitrary text to every reader of the community library's answers.
// None may crash; an item's summary keys read as the summary reads them alone.

#include "kelplugin/library/records.hpp"

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace lib = kelplugin::library;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    (void)lib::read_answer<lib::Results>(text);
    (void)lib::read_answer<lib::Package>(text);
    (void)lib::read_answer<lib::LatestAnswer>(text);
    (void)lib::read_answer<lib::Me>(text);
    (void)lib::read_answer<lib::Refusal>(text);
    (void)lib::read_answer<lib::SharedItem>(text);
    (void)lib::read_answer<lib::Found>(text);
    if (auto v = lib::read_answer<lib::Version>(text))
        (void)v->reason();
    auto item = lib::read_answer<lib::Item>(text);
    auto summary = lib::read_answer<lib::Summary>(text);
    if (item && summary && item->summary != *summary)
        __builtin_trap();
    return 0;
}
