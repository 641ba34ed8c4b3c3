// Any bytes as a module's panel JSON: reading and checking never crash, and a
// checked panel keeps only entries the editor can draw.
#include "native_host/panel.hpp"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string_view>

namespace {

// The bound is on the magnitude and leaves out the limit itself: -99999 passes, 100000 fails, and
// so do NaN and the infinities.
bool fits(float v) {
    return std::isfinite(v) && std::fabs(v) < 100000;
}

// Unlike assert, this still stops the run when NDEBUG is defined.
void require(bool ok) {
    if (!ok)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto panel =
        native_host::read_panel(std::string_view(reinterpret_cast<const char*>(data), size));
    if (!panel)
        return 0;
    const native_host::PanelCounts counts{.params = 4, .inputs = 2, .outputs = 2};
    // The panel is moved from here, so the checks below may only look at `checked`.
    auto checked = native_host::validate_panel(std::move(*panel), counts);
    if (!checked)
        return 0;
    require(fits(checked->width) && checked->width >= 1);
    require(fits(checked->height) && checked->height >= 1);
    // Indices count from 0, so with 4 params index 3 passes and 4 aborts. A size of zero is
    // allowed here, unlike for the screens below.
    for (const auto& p : checked->params)
        require(p.index < counts.params && fits(p.x) && fits(p.y) && fits(p.w) && p.w >= 0 &&
                fits(p.h) && p.h >= 0);
    for (const auto& j : checked->inputs)
        require(j.index < counts.inputs && fits(j.w) && j.w >= 0);
    for (const auto& j : checked->outputs)
        require(j.index < counts.outputs && fits(j.h) && j.h >= 0);
    for (const auto& l : checked->lights)
        require(l.first <= 1023 && fits(l.x) && fits(l.y));
    // These caps hold for the checked panel, whatever number of entries the input listed.
    require(checked->texts.size() <= 512 && checked->lines.size() <= 512 &&
            checked->screens.size() <= 16);
    for (const auto& t : checked->texts)
        require(fits(t.x) && fits(t.y) && fits(t.size));
    // A screen needs a real area: a width or height of exactly 0 aborts.
    for (const auto& s : checked->screens)
        require(fits(s.x) && fits(s.y) && fits(s.w) && s.w > 0 && fits(s.h) && s.h > 0);
    return 0;
}
