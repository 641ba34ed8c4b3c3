// Feeds arbitrary bytes to the render tool's note script reader: every input
// gives events or a message naming its line, and the events are what the
// engine and the macro dials take, within their ranges, in order of time.

#include "render_events.hpp"

#include "render/script.hpp"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto events =
        kel_render::parse_script(std::string_view(reinterpret_cast<const char*>(data), size));
    if (events)
        check_events(*events);
    else
        require(events.error().starts_with("line "));
    return 0;
}
