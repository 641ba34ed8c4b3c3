// Path data, flattened, filled and stroked with each join and cap.

#include "veridu/outline.hpp"
#include "veridu/stroke.hpp"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace veridu;
    const std::string_view d(reinterpret_cast<const char*>(data), size);
    Cover cover(32, 32);
    Canvas canvas(32, 32);
    int round = 0;
    for (const Outline& o : path_outlines(d)) {
        auto filled = flattened(o, {0.5f, 0, 0, 0.5f, 3, 3}, fill_tolerance);
        cover.polygon(filled);
        Style style;
        style.stroke_width = 3;
        // Join and cap step together, so three outlines in a row go through the values 0, 1 and 2
        // of both, but always as equal pairs.
        style.line_join = static_cast<LineJoin>(round % 3);
        style.line_cap = static_cast<LineCap>(round % 3);
        ++round;
        // The outline is flattened without the matrix, which goes to the stroke instead; the fill
        // above had it applied while flattening.
        stroke(cover, flattened(o, {}, fill_tolerance), o.closed, style, {0.5f, 0, 0, 0.5f, 3, 3});
    }
    // All outlines gather in one cover and are painted once. The flag follows their number: true
    // for none or two, false for one.
    canvas.fill(cover, Solid{{1, 1, 1, 1}}, round % 2 == 0, {}, 1);
    (void)canvas.picture();
    return 0;
}
