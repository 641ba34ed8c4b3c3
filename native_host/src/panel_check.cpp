/*
 * Filters a panel that has been read before it is used. A width or height out of range rejects the
 * whole panel, while a bad param, jack, light, text, line or screen is just dropped and the others
 * keep their order. What remains of the params and jacks has an index below the matching count.
 */
#include "native_host/panel.hpp"

#include <cmath>
#include <cstddef>
#include <vector>

namespace native_host {

namespace {

constexpr float limit = 100000;
constexpr std::size_t max_first_light = 1023;
constexpr std::size_t max_text_length = 64; // Unicode scalar values
constexpr std::size_t max_texts = 512;
constexpr std::size_t max_lines = 512;
constexpr std::size_t max_screens = 16;

// The limit itself is out: 99999 fits and 100000 doesn't. NaN fails too, as do the infinities that
// read_number gives for oversized numbers.
bool in_range(float v) {
    return std::isfinite(v) && std::fabs(v) < limit;
}

// A width or height of 0 fits here; screens have a stricter test of their own.
bool rect_fits(float x, float y, float w, float h) {
    return in_range(x) && in_range(y) && in_range(w) && in_range(h) && w >= 0 && h >= 0;
}

// Counts the bytes that don't continue a UTF-8 sequence. "é" is C3 A9: C3 counts, A9 masks to 80
// and doesn't, so the result is 1.
std::size_t scalar_count(const std::string& text) {
    std::size_t n = 0;
    for (char c : text)
        n += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    return n;
}

// Keeps the entries `keep` accepts, in order, and at most `cap` of them.
template <class T, class F>
void keep_if(std::vector<T>& list, F&& keep, std::size_t cap = static_cast<std::size_t>(-1)) {
    // Unfit entries go before the cap applies, so they don't use up places: of 514 texts with 3
    // unfit, all 511 others stay.
    std::erase_if(list, [&](const T& e) { return !keep(e); });
    if (list.size() > cap)
        list.resize(cap);
}

} // namespace

std::optional<Panel> validate_panel(Panel panel, const PanelCounts& counts) {
    // Sizes start at 1, so 0.5 is refused although in_range would accept it.
    const auto size_fits = [](float v) { return std::isfinite(v) && v >= 1 && v < limit; };
    if (!size_fits(panel.width) || !size_fits(panel.height))
        return std::nullopt;
    keep_if(panel.params, [&](const PanelParam& p) {
        return p.index < counts.params && rect_fits(p.x, p.y, p.w, p.h);
    });
    keep_if(panel.inputs, [&](const PanelJack& j) {
        return j.index < counts.inputs && rect_fits(j.x, j.y, j.w, j.h);
    });
    keep_if(panel.outputs, [&](const PanelJack& j) {
        return j.index < counts.outputs && rect_fits(j.x, j.y, j.w, j.h);
    });
    // The counts passed in don't cover lights, so `first` is held to a fixed bound instead.
    keep_if(panel.lights, [](const PanelLight& l) {
        return l.first <= max_first_light && rect_fits(l.x, l.y, l.w, l.h);
    });
    keep_if(
        panel.texts,
        [](const PanelText& t) {
            return in_range(t.x) && in_range(t.y) && in_range(t.size) &&
                   scalar_count(t.text) <= max_text_length;
        },
        max_texts);
    keep_if(
        panel.lines,
        [](const PanelLine& l) {
            return in_range(l.x1) && in_range(l.y1) && in_range(l.x2) && in_range(l.y2);
        },
        max_lines);
    keep_if(
        panel.screens,
        [](const PanelScreen& s) {
            return in_range(s.x) && in_range(s.y) && in_range(s.w) && in_range(s.h) && s.w > 0 &&
                   s.h > 0;
        },
        max_screens);
    return panel;
}

} // namespace native_host
