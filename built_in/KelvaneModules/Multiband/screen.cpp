/*
 * Draws the spectrum, band edges, thresholds and meters above a strip of fields for the selected
 * band, and turns pointer events into knob edits. Knob values stay in the Shared record, from
 * which drawing and hit tests each take a fresh Layout, so a change made elsewhere shows up at the
 * next draw. Selection, hover and the current drag live in ui_ under lock_. A press chooses what a
 * drag will change, moves then edit it step by step, and a release ends it.
 */
#include "Multiband/screen.hpp"

#include "built_in/screen_drawing.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <string>

namespace multiband {

namespace {

using built_in::dot;
using built_in::rgb;
using kelvane_module::panel::Align;
using kelvane_module::panel::Color;
using kelvane_module::panel::Drawing;
using kelvane_module::panel::Point;
using kelvane_module::panel::PointerEvent;
using kelvane_module::panel::PointerTag;

constexpr float left = 6, right = 504, top = 20, graph_bottom = 218, bottom = 250;
// Units per dB on the graph, whose 0 and -60 dB lines lie 182 apart; used as a drag scale, it
// keeps a threshold level with the pointer.
constexpr float per_db = 182.0f / 60;
// 2 to the power 1/3, a third of an octave: the distance a dragged crossover keeps from its
// neighbours.
constexpr float third = 1.2599210f;

constexpr Color grid{0.54f, 0.57f, 0.60f, 0.22f};
constexpr Color label{0.60f, 0.64f, 0.66f, 0.85f};
constexpr Color bright{0.90f, 0.92f, 0.93f, 1.0f};
constexpr Color dark{0.08f, 0.09f, 0.10f, 1.0f};
constexpr Color reduction{0.93f, 0.30f, 0.24f, 1.0f};

constexpr Color band_colors[max_bands] = {rgb(0xf08c50), rgb(0xf0b44a), rgb(0x6dd68e),
                                          rgb(0x5cc8e6), rgb(0x6c9cf4), rgb(0xb08cf0)};

struct Box {
    float x0, x1;
};
constexpr float strip_top = 223, strip_bottom = 246;
// In the order threshold, ratio, gain, since the position in this array is passed to band_knob()
// as the field.
constexpr Box fields[] = {{172, 232}, {236, 288}, {292, 348}};
constexpr Box bypass_button{358, 404};
constexpr Box solo_button{408, 448};
constexpr Box remove_button{478, 500};

bool in_strip_box(Box b, float x, float y) {
    return x >= b.x0 && x <= b.x1 && y >= strip_top && y <= strip_bottom;
}

// A log axis where each decade takes 166 units: 20 Hz lies at 6, 200 Hz at 172 and 20 kHz at 504.
// The clamp keeps log() away from zero.
float x_of(float f) {
    return left + 498 * std::log(std::clamp(f, 20.0f, 20000.0f) / 20) / std::log(1000.0f);
}

float freq_of(float x) {
    return 20 * std::pow(1000.0f, std::clamp((x - left) / 498, 0.0f, 1.0f));
}

// 0 dB lies at 28 and -60 dB at 210. The clamp lets values run 5% past both ends, to 18.9 and
// 219.1, just outside the graph's clip, so an off-scale value leaves the picture instead of
// sticking to its edge.
float y_of(float db) {
    return 28 + 182 * std::clamp(db / -60, -0.05f, 1.05f);
}

bool inside(float x, float y) {
    return x >= left && x <= right && y >= top && y <= bottom;
}

std::string format(const char* pattern, double v) {
    char text[48];
    std::snprintf(text, sizeof text, pattern, v);
    return text;
}

std::string freq_text(float f) {
    if (f >= 10000)
        return format("%.1f kHz", f / 1000.0);
    if (f >= 1000)
        return format("%.2f kHz", f / 1000.0);
    return format("%.0f Hz", f);
}

void segment(Drawing& d, float x1, float y1, float x2, float y2, Color c, float width) {
    const Point p[] = {{x1, y1}, {x2, y2}};
    d.line(p, c, width);
}

bool is_ratio(std::size_t index) {
    return index >= first_band && (index - first_band) % 5 == ratio;
}

// The bands as the knobs say: count, crossovers and each band's edges.
struct Layout {
    // f has room for the largest layout, but the first n - 1 entries are the edges in use, so hi()
    // gives 20000 for the last band.
    std::size_t n;
    std::array<float, max_crossovers> f;

    float lo(std::size_t b) const { return b == 0 ? 20.0f : f[b - 1]; }
    float hi(std::size_t b) const { return b + 1 >= n ? 20000.0f : f[b]; }
    float x0(std::size_t b) const { return x_of(lo(b)); }
    float x1(std::size_t b) const { return x_of(hi(b)); }
    float xc(std::size_t b) const { return (x0(b) + x1(b)) / 2; }
};

Layout layout_of(const Shared& s) {
    return {s.bands(), s.freqs()};
}

// The 250 points of a spectrum curve, tilted by 4.5 dB per octave about 1 kHz.
std::vector<Point> curve(const View& v, float rate) {
    std::vector<Point> points;
    points.reserve(250);
    const float limit = std::min(0.49f * rate, 20000.0f);
    const float bin = rate / 8192;
    const float half_step = std::pow(2.0f, 1.0f / 24);
    for (int i = 0; i < 250; ++i) {
        const float x = left + 2.0f * static_cast<float>(i);
        const float fc = freq_of(x);
        // Each point covers a quarter tone either way, or one unit of x if that is wider. At 48000
        // Hz a bin is 5.86 Hz, so 1 kHz spans bins 165.8 to 175.7 and takes their peak, while 50
        // Hz spans 8.3 to 8.8 and is interpolated between bins 8 and 9.
        const float lo = std::min(std::min(fc / half_step, freq_of(x - 1)), limit) / bin;
        const float hi = std::min(std::max(fc * half_step, freq_of(x + 1)), limit) / bin;
        float level = 0;
        if (hi - lo < 1) {
            const auto k =
                std::min(static_cast<std::size_t>(std::max(lo, 0.0f)), std::size_t{4095});
            const std::size_t k1 = std::min(k + 1, std::size_t{4095});
            const float t = lo - static_cast<float>(k);
            level = v.levels[k] + t * (v.levels[k1] - v.levels[k]);
        } else {
            const auto a = std::min(static_cast<std::size_t>(std::ceil(std::max(lo, 0.0f))),
                                    std::size_t{4095});
            const auto b =
                std::max(std::min(static_cast<std::size_t>(std::floor(std::max(hi, 0.0f))),
                                  std::size_t{4095}),
                         a);
            // The peak rather than the mean, so that a narrow tone isn't lost in a wide range. b
            // is never below a, which keeps the range from being empty.
            level = *std::max_element(v.levels.begin() + static_cast<std::ptrdiff_t>(a),
                                      v.levels.begin() + static_cast<std::ptrdiff_t>(b) + 1);
        }
        const float tilted = level + 4.5f * std::log2(fc / 1000);
        points.push_back({x, 28 + 182 * std::clamp(tilted / -60, -0.05f, 1.05f)});
    }
    return points;
}

} // namespace

void View::analyse(const built_in::SampleRing& ring) {
    fft.load(ring);
    fft.transform();
    for (std::size_t k = 0; k < levels.size(); ++k) {
        const float db = fft.bin_db(k);
        // Rises at once and falls 30% of the way at each analysis: going from -20 to -60, it first
        // gives -32.
        levels[k] = db > levels[k] ? db : 0.7f * levels[k] + 0.3f * db;
    }
}

std::optional<float> MultibandScreen::knob(std::size_t index) {
    // The knobs before the band count have their places on the panel, so the screen doesn't answer
    // for them.
    if (index < bands_knob || index >= knob_count)
        return std::nullopt;
    return shared_->value(index);
}

std::optional<std::size_t> MultibandScreen::selected() const {
    std::lock_guard hold(lock_);
    return ui_.selected;
}

std::optional<std::size_t> MultibandScreen::crossover_at(float x, float y) const {
    if (!(y >= top && y <= graph_bottom && x >= left && x <= right))
        return std::nullopt;
    const Layout l = layout_of(*shared_);
    std::optional<std::size_t> best;
    float nearest = 5;
    for (std::size_t k = 0; k + 1 < l.n; ++k) {
        const float distance = std::fabs(x_of(l.f[k]) - x);
        if (distance <= nearest && (!best || distance < nearest)) {
            best = k;
            nearest = distance;
        }
    }
    return best;
}

// Counts the crossovers at or left of x, so a point on a line belongs to the band above it and the
// result stays below the band count.
std::size_t MultibandScreen::band_at(float x) const {
    const Layout l = layout_of(*shared_);
    std::size_t b = 0;
    for (std::size_t k = 0; k + 1 < l.n; ++k)
        if (x_of(l.f[k]) <= x)
            ++b;
    return b;
}

std::optional<std::size_t> MultibandScreen::field_at(float x, float y) {
    for (std::size_t i = 0; i < 3; ++i)
        if (in_strip_box(fields[i], x, y))
            return i;
    return std::nullopt;
}

void MultibandScreen::edit(std::size_t index, float value) {
    shared_->put(index, value);
    shared_->changed();
}

void MultibandScreen::draw(Drawing& d) {
    std::lock_guard hold(lock_);
    Ui& ui = ui_;
    const Shared& s = *shared_;
    const Layout l = layout_of(s);
    // The band count can also drop through its knob, which would leave the selection pointing past
    // the last band.
    if (ui.selected && *ui.selected >= l.n)
        ui.selected.reset();

    d.clip = {left, top, right, graph_bottom};
    for (std::size_t b = 0; b < l.n; ++b)
        d.rect(band_colors[b].alpha(ui.selected == b ? 0.12f : 0.04f), l.x0(b), top,
               l.x1(b) - l.x0(b), 198);

    // Built at the first draw and then kept, as each View carries its decaying levels from one
    // draw to the next.
    if (!ui.views)
        ui.views = std::make_unique<std::pair<View, View>>();
    ui.views->first.analyse(s.input);
    ui.views->second.analyse(s.output);
    std::vector<Point> input = curve(ui.views->first, s.rate);
    input.push_back({right, graph_bottom});
    input.push_back({left, graph_bottom});
    d.fill_down(input, label.alpha(0.32f), label.alpha(0.06f), top, graph_bottom);
    d.line(curve(ui.views->second, s.rate), bright.alpha(0.55f), 0.9f);

    static constexpr std::pair<float, const char*> freq_lines[] = {
        {50, "50"},   {100, "100"}, {200, "200"}, {500, "500"},
        {1000, "1k"}, {2000, "2k"}, {5000, "5k"}, {10000, "10k"}};
    for (const auto& [f, name] : freq_lines) {
        const float x = x_of(f);
        segment(d, x, top, x, graph_bottom, grid, 0.6f);
        d.text(name, label, Align::left, x + 2, 213, 6.5f);
    }
    for (float db : {0.0f, -12.0f, -24.0f, -36.0f, -48.0f, -60.0f}) {
        const float y = y_of(db);
        segment(d, left, y, right, y, grid, 0.6f);
        d.text(format("%.0f", db), label, Align::right, 501, y - 4, 6);
    }

    bool any_solo = false;
    for (std::size_t b = 0; b < l.n; ++b)
        any_solo = any_solo || s.value(band_knob(b, solo)) >= 0.5f;
    const auto shown = [&](std::size_t b) {
        const bool bypassed = s.value(band_knob(b, bypass)) >= 0.5f;
        const bool soloed = s.value(band_knob(b, solo)) >= 0.5f;
        const bool audible = !any_solo || soloed;
        return band_colors[b].alpha(audible && !bypassed ? 1.0f : 0.35f);
    };
    for (std::size_t b = 0; b < l.n; ++b) {
        const float x0 = l.x0(b), x1 = l.x1(b), xc = l.xc(b);
        // tick() may store a new value while this draws, so it is read once and then held to the
        // 60 dB the graph spans. A reduction of 6 dB hangs 18.2 units down from the top.
        const float r = std::clamp(s.reductions[b].load(std::memory_order_relaxed), 0.0f, 60.0f);
        if (r > 0.05f) {
            d.rect(reduction.alpha(0.22f), x0, top, x1 - x0, r * per_db);
            segment(d, x0, top + r * per_db, x1, top + r * per_db, reduction, 1.2f);
        }
        const float yl = y_of(std::max(s.levels[b].load(std::memory_order_relaxed), -63.0f));
        d.rect(bright.alpha(0.5f), x1 - 7, yl, 3, 210 - yl);
        const Color c = shown(b);
        const float ty = y_of(s.value(band_knob(b, thresh)));
        segment(d, x0 + 1, ty, x1 - 1, ty, c, ui.selected == b ? 1.8f : 1.2f);
        d.fill(dot(xc, ty, 3), c);
        std::string name = std::to_string(b + 1);
        if (s.value(band_knob(b, bypass)) >= 0.5f)
            name += " B";
        if (s.value(band_knob(b, solo)) >= 0.5f)
            name += " S";
        d.text(name, c, Align::left, x0 + 4, 27, 7);
    }

    // A dragged line stays lit even when the pointer strays from it, as happens once the line
    // reaches its limit.
    std::optional<std::size_t> lit;
    if (ui.drag.kind == DragKind::crossover)
        lit = ui.drag.index;
    else if (ui.hover)
        lit = crossover_at(ui.hover_x, ui.hover_y);
    for (std::size_t k = 0; k + 1 < l.n; ++k) {
        const float x = x_of(l.f[k]);
        const bool on = lit == k;
        const Color c = on ? bright : label;
        segment(d, x, top, x, graph_bottom, c, on ? 1.6f : 1.0f);
        d.rect(c, x - 3, 34, 6, 12);
        if (on) {
            if (x < 444)
                d.text(freq_text(l.f[k]), bright, Align::left, x + 6, 40, 7.5f);
            else
                d.text(freq_text(l.f[k]), bright, Align::right, x - 6, 40, 7.5f);
        }
    }

    // Shows the value beside a threshold while it is dragged. The band is checked again because
    // the count can change during the drag.
    if (ui.drag.kind == DragKind::field && ui.drag.index >= first_band &&
        (ui.drag.index - first_band) % 5 == thresh) {
        const std::size_t b = (ui.drag.index - first_band) / 5;
        if (b < l.n) {
            const float t = s.value(ui.drag.index);
            d.text(format("%.1f dB", t), bright, Align::centre, l.xc(b), y_of(t) - 8, 7.5f);
        }
    }
    if (l.n == 1)
        d.text("Double-click to split it into bands", label, Align::centre, 255, 149, 8);

    d.clip = {left, 219, right, bottom};
    segment(d, left, 219, right, 219, grid.alpha(0.5f), 0.8f);
    if (ui.selected)
        draw_strip(d, *ui.selected);
    else
        d.text("Click a band to edit it  \xc2\xb7  double-click to split it  \xc2\xb7  drag a line "
               "to move it, double-click it to merge",
               label, Align::centre, 255, 234.5f, 7);
    d.clip.reset();
}

// Takes no lock: draw() holds it already and has dropped a selection beyond the band count.
void MultibandScreen::draw_strip(Drawing& d, std::size_t b) const {
    const Shared& s = *shared_;
    const Layout l = layout_of(s);
    const Color c = band_colors[b];
    d.fill(dot(17, 234.5f, 7.5f), c);
    d.text(std::to_string(b + 1), dark, Align::centre, 17, 234.5f, 8);
    d.text("BAND", label, Align::left, 30, 229.5f, 5.5f);
    d.text(freq_text(l.lo(b)) + " to " + freq_text(l.hi(b)), bright, Align::left, 30, 239.5f, 7);

    const float t = s.value(band_knob(b, thresh));
    const float r = s.value(band_knob(b, ratio));
    const float g = s.value(band_knob(b, gain));
    // "Limit" starts at 99.9, where Multiband::read() switches to a slope of 1.
    const std::string values[] = {format("%.1f dB", t),
                                  r >= 99.9f ? std::string("Limit")
                                             : format(r >= 10 ? "%.0f:1" : "%.1f:1", r),
                                  format("%+.1f dB", g)};
    static constexpr const char* names[] = {"THRESH", "RATIO", "GAIN"};
    for (std::size_t i = 0; i < 3; ++i) {
        const float x = fields[i].x0, w = fields[i].x1 - fields[i].x0;
        d.rect(grid.alpha(0.1f), x, strip_top, w, strip_bottom - strip_top);
        d.text(names[i], label, Align::centre, x + w / 2, strip_top + 5.5f, 5.5f);
        d.text(values[i], bright, Align::centre, x + w / 2, strip_top + 15.5f, 7.5f);
    }

    const auto button = [&](Box box, bool on, const char* name, float cx) {
        const Point corners[] = {{box.x0, strip_top},
                                 {box.x1, strip_top},
                                 {box.x1, strip_bottom},
                                 {box.x0, strip_bottom},
                                 {box.x0, strip_top}};
        d.fill(std::span<const Point>(corners, 4), on ? c.alpha(0.35f) : grid.alpha(0.1f));
        d.line(corners, on ? c : grid, 0.6f);
        d.text(name, on ? bright : label, Align::centre, cx, 234.5f, 7);
    };
    button(bypass_button, s.value(band_knob(b, bypass)) >= 0.5f, "Bypass", 381);
    button(solo_button, s.value(band_knob(b, solo)) >= 0.5f, "Solo", 428);

    if (l.n >= 2) {
        const Point outline[] = {{remove_button.x0, strip_top},
                                 {remove_button.x1, strip_top},
                                 {remove_button.x1, strip_bottom},
                                 {remove_button.x0, strip_bottom},
                                 {remove_button.x0, strip_top}};
        d.line(outline, grid, 0.6f);
        segment(d, 485, 230.5f, 493, 238.5f, label, 1.2f);
        segment(d, 485, 238.5f, 493, 230.5f, label, 1.2f);
    }
}

// Needs a selected band, which pointer() has tested. The held drag set first swallows movement
// until the release, unless the press lands on a field and replaces it.
void MultibandScreen::strip_press(Ui& ui, float x, float y) {
    const std::size_t b = *ui.selected;
    ui.drag = Drag{DragKind::held};
    if (in_strip_box(bypass_button, x, y) || in_strip_box(solo_button, x, y)) {
        const std::size_t k = band_knob(b, in_strip_box(bypass_button, x, y) ? bypass : solo);
        shared_->put(k, shared_->value(k) >= 0.5f ? 0.0f : 1.0f);
        shared_->changed();
    } else if (const auto field = field_at(x, y)) {
        const std::size_t k = band_knob(b, *field);
        // Keeps the value at the press as the starting point; 4 units of movement make 1 dB, and
        // sideways movement counts too.
        ui.drag = Drag{DragKind::field, 0, k, shared_->value(k), 0, 4, true};
    } else if (in_strip_box(remove_button, x, y) && shared_->bands() >= 2) {
        // Crossover b is the upper edge of band b. The last band has none, so its lower edge, b -
        // 1, goes instead; it exists because there are at least two bands.
        if (b + 1 < shared_->bands())
            shared_->merge(b, true);
        else
            shared_->merge(b - 1, false);
        ui.selected.reset();
    }
}

// Returns true when the event was used here. The helpers it calls take no lock, as lock_ is held
// for the whole event.
bool MultibandScreen::pointer(const PointerEvent& e) {
    std::lock_guard hold(lock_);
    Ui& ui = ui_;
    const bool in = inside(e.x, e.y);
    const bool graph = e.y <= graph_bottom;
    switch (e.tag) {
    case PointerTag::press: {
        if (e.p != 0 || !in)
            return false;
        // Tried before the band, or a press near a line would pick up the threshold behind it.
        if (const auto k = crossover_at(e.x, e.y)) {
            // Starts from the line's own position, not the pointer's, so the line doesn't jump by
            // the few units between them.
            ui.drag = Drag{DragKind::crossover, x_of(shared_->freqs()[*k]), *k};
        } else if (graph) {
            const std::size_t b = band_at(e.x);
            ui.selected = b;
            const std::size_t k = band_knob(b, thresh);
            ui.drag = Drag{DragKind::field, 0, k, shared_->value(k), 0, per_db, false};
        } else if (ui.selected && *ui.selected < shared_->bands()) {
            strip_press(ui, e.x, e.y);
        } else {
            ui.drag = Drag{DragKind::held};
        }
        return true;
    }
    case PointerTag::release: {
        // Noted before the reset, so that a release is claimed when it ends a press that was taken
        // here.
        const bool was = ui.drag.kind != DragKind::none;
        ui.drag = Drag{};
        return was;
    }
    case PointerTag::move: {
        const float dx = std::bit_cast<float>(e.p);
        const float dy = std::bit_cast<float>(e.q);
        switch (ui.drag.kind) {
        case DragKind::none:
            ui.hover = in;
            ui.hover_x = e.x;
            ui.hover_y = e.y;
            return false;
        case DragKind::held:
            return false;
        case DragKind::crossover: {
            const auto f = shared_->freqs();
            const std::size_t k = ui.drag.index;
            // Kept without a limit, so after pushing past a neighbour the pointer has to come back
            // the same distance before the line follows again.
            ui.drag.position += dx;
            const float lo = k == 0 ? 20.0f : f[k - 1] * third;
            // Between neighbours at 200 and 2000 Hz the line may go from 252 to 1587 Hz. If they
            // lie closer than two thirds of an octave, hi is raised to lo, as std::clamp needs lo
            // to be no greater than hi.
            const float hi = std::max(k + 2 < shared_->bands() ? f[k + 1] / third : 20000.0f, lo);
            edit(first_crossover + k, std::clamp(freq_of(ui.drag.position), lo, hi));
            return true;
        }
        case DragKind::field: {
            ui.drag.movement += -dy + (ui.drag.fine ? dx : 0.0f);
            // Worked out from the starting value and the whole movement, so rounding doesn't pile
            // up. A ratio is multiplied instead of shifted: 40 units double it, taking 4:1 to 8:1.
            const float v = is_ratio(ui.drag.index)
                                ? ui.drag.start * std::exp2(ui.drag.movement / 40)
                                : ui.drag.start + ui.drag.movement / ui.drag.scale;
            edit(ui.drag.index, v);
            return true;
        }
        }
        return false;
    }
    case PointerTag::wheel: {
        if (!in)
            return false;
        const float amount = std::bit_cast<float>(e.q);
        std::optional<std::size_t> k;
        if (graph) {
            k = band_knob(band_at(e.x), thresh);
        } else if (ui.selected && *ui.selected < shared_->bands()) {
            if (const auto field = field_at(e.x, e.y))
                k = band_knob(*ui.selected, *field);
        }
        if (!k)
            return false;
        const float v = shared_->value(*k);
        // An amount of 50 adds 1 dB, while 200 doubles a ratio.
        edit(*k, is_ratio(*k) ? v * std::exp2(amount / 200) : v + amount / 50);
        return true;
    }
    case PointerTag::double_click: {
        if (!in)
            return false;
        // Ends a drag begun by an earlier press, which would otherwise go on editing with the next
        // movement.
        ui.drag = Drag{};
        if (const auto k = crossover_at(e.x, e.y)) {
            shared_->merge(*k, false);
            // Bands k and k + 1 are now one, which has the index k.
            ui.selected = *k;
        } else if (graph) {
            // split() can give nothing, and then the selection stays as it was.
            if (const auto upper = shared_->split(freq_of(e.x)))
                ui.selected = *upper;
        } else if (ui.selected) {
            if (const auto field = field_at(e.x, e.y)) {
                const std::size_t k = band_knob(*ui.selected, *field);
                edit(k, default_of(k));
            }
        }
        return true;
    }
    case PointerTag::leave:
        ui.hover = false;
        return false;
    }
    return false;
}

} // namespace multiband
