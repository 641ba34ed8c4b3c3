// Feeds arbitrary bytes to the render tool's MIDI file reader: every input
// gives events or a message, never a read outside its bytes, and the events
// are channel messages within MIDI's ranges, in order of time.

#include "render_events.hpp"

#include "render/smf.hpp"

#include <cstddef>
#include <cstdint>
#include <span>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto events = kel_render::parse_smf(std::span(data, size));
    if (events)
        check_events(*events);
    else
        require(!events.error().empty());
    return 0;
}
