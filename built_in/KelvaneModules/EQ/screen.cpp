/*
 * Draws the equaliser's graph and strip, and turns pointer events into knob values. Knob values
 * live in Shared; draw and pointer each begin by copying the bands into the view state, then work
 * from that copy, so a value stored during an event shows up in it only on the next call. Edits
 * are stored with put and announced with one changed() afterwards, which is what makes the audio
 * thread read them. Selection, hover and the current drag belong to the screen alone and are
 * guarded by its lock. The coordinates used for drawing the strip are repeated as plain numbers in
 * the hit tests, so the two must be changed together.
 */
#include "EQ/eq.hpp"
#include "built_in/screen_drawing.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <string>
#include <variant>
#include <vector>

namespace eq {

using built_in::dot;
using built_in::format;
using built_in::rgb;
using kelvane_module::panel::Align;
using kelvane_module::panel::Color;
using kelvane_module::panel::Drawing;
using kelvane_module::panel::Point;
using kelvane_module::panel::PointerEvent;
using kelvane_module::panel::PointerTag;

namespace {

constexpr float left = 6, right = 504, top = 20, bottom = 250, graph_bottom = 218;
// The 0 dB line is midway between top and graph_bottom: (20 + 218) / 2.
constexpr float zero_y = 119;
constexpr float hit_distance = 10;
// The points are 2 apart, and 6 + 2 * 249 = 504, so the last one falls exactly on right.
constexpr int curve_points = 250;

constexpr Color grid{0.54f, 0.57f, 0.60f, 0.22f};
constexpr Color label{0.60f, 0.64f, 0.66f, 0.85f};
constexpr Color bright{0.90f, 0.92f, 0.93f, 1.0f};
constexpr Color dark{0.08f, 0.09f, 0.10f, 1.0f};

constexpr Color band_colors[band_count] = {rgb(0x6dd68e), rgb(0xf0b44a), rgb(0x5cc8e6),
                                           rgb(0xb08cf0), rgb(0xf07cb4), rgb(0x6c9cf4),
                                           rgb(0xf08c50), rgb(0xc8e05a)};

// The axis is logarithmic from 20 Hz to 20 kHz, three decades over 498 units, so a decade takes
// 166: 200 Hz lies at 172. freq_of is the inverse, and a position outside the graph gives the
// nearest end of the range.
float x_of(float f) {
    return left + 498.0f * std::log(std::clamp(f, 20.0f, 20000.0f) / 20.0f) / std::log(1000.0f);
}
float freq_of(float x) {
    return 20.0f * std::pow(1000.0f, std::clamp((x - left) / 498.0f, 0.0f, 1.0f));
}
// One dB is 3.75 units, so +12 dB lies at 74 and the graph reaches 26.4 dB either way. Neither
// this nor db_of clamps.
float y_of(float db) {
    return zero_y - db * 90.0f / 24.0f;
}
float db_of(float y) {
    return (zero_y - y) * 24.0f / 90.0f;
}

bool inside(float x, float y) {
    return x >= left && x <= right && y >= top && y <= bottom;
}

std::string freq_text(float f) {
    if (f >= 10000)
        return format("%.1f kHz", static_cast<double>(f) / 1000);
    if (f >= 1000)
        return format("%.2f kHz", static_cast<double>(f) / 1000);
    return format("%.0f Hz", static_cast<double>(f));
}

// Bands without a gain sit on the 0 dB line, whatever gain they have stored.
Point point_of(const Band& b) {
    return {x_of(b.freq), has_gain(b.shape) ? y_of(b.gain) : zero_y};
}

float distance(Point a, float x, float y) {
    return std::hypot(a.x - x, a.y - y);
}

// The strip's fields: 1 Freq, 2 Gain, 3 Q.
struct FieldBox {
    float x, w;
};
// These boxes fill the space between the shape buttons, which end at 204, and the slope buttons,
// which start at 390.
constexpr FieldBox fields[3] = {{212, 60}, {276, 54}, {334, 46}};

std::uint32_t field_knob(int field, std::size_t band) {
    return field == 1 ? freq_knob(band) : field == 2 ? gain_knob(band) : q_knob(band);
}

} // namespace

// The levels start at -200, so the first spectrum drawn rises to its real height at once instead
// of fading in.
struct EqScreen::View {
    std::vector<float> levels = std::vector<float>(built_in::analysis_bins, -200.0f);
    built_in::Fft fft;
};

struct DragNone {};
// The press was taken but moves nothing; until release, moves are still consumed and hover stays
// as it was.
struct DragHeld {};
// x and y add up the pointer's movement without a clamp, so after overshooting an edge the pointer
// must come back the same distance before the value changes again.
struct DragPoint {
    float x, y, start_q, start_y;
    std::size_t band;
};
// The value is worked out from start and the whole movement each time, so rounding and clamping do
// not build up over a drag.
struct DragField {
    float start, movement;
    std::uint32_t knob;
};

struct EqScreen::Ui {
    std::optional<std::size_t> selected;
    std::unique_ptr<View> view;
    std::variant<DragNone, DragHeld, DragPoint, DragField> drag;
    bool hover = false;
    Point hover_point;

    std::array<Band, band_count> bands;
};

EqScreen::EqScreen(std::shared_ptr<Shared> shared)
    : shared_(std::move(shared)), ui_(std::make_unique<Ui>()) {}

// Defined here because the unique_ptr needs the complete Ui to destroy it, and the header only
// declares that type.
EqScreen::~EqScreen() = default;

// Answers for the band knobs only; indices 0 and 1 give none. The values are atomic, so the
// screen's lock is not needed.
std::optional<float> EqScreen::knob(std::size_t index) {
    if (index < 2 || index >= knob_count)
        return std::nullopt;
    return shared_->get(index);
}

namespace {

// Runs f under the screen's lock; a throw poisons the screen for good.
template <class F> auto guarded(std::mutex& lock, bool& poisoned, F&& f) -> decltype(f()) {
    // The mutex is not recursive, so code called from inside f, such as add, remove and
    // strip_press, must not take it again.
    std::lock_guard hold(lock);
    // Once poisoned, draw does nothing and pointer returns false.
    if (poisoned)
        return decltype(f())();
    try {
        return f();
    } catch (...) {
        poisoned = true;
        throw;
    }
}

std::optional<std::size_t> point_at(const std::array<Band, band_count>& bands,
                                    std::optional<std::size_t> selected, float x, float y) {
    // The selected band wins whenever it is within reach, even if another point is nearer, so
    // overlapping points do not take the grab away from it.
    if (selected && bands[*selected].shape != off &&
        distance(point_of(bands[*selected]), x, y) <= hit_distance)
        return selected;
    std::optional<std::size_t> best;
    float best_d = hit_distance;
    for (std::size_t n = 0; n < band_count; ++n) {
        if (bands[n].shape == off)
            continue;
        const float d = distance(point_of(bands[n]), x, y);
        // The second test lets in a point at exactly 10 while nothing has been found; after that,
        // a tie stays with the lower band.
        if (d < best_d || (d == best_d && !best)) {
            best = n;
            best_d = d;
        }
    }
    return best;
}

// Gives the field number from 1 to 3, or none in the gaps, such as between 272 and 276.
std::optional<int> field_at(float x, float y) {
    if (y < 223 || y > 246)
        return std::nullopt;
    for (int f = 0; f < 3; ++f)
        if (x >= fields[f].x && x <= fields[f].x + fields[f].w)
            return f + 1;
    return std::nullopt;
}

void read_bands(const Shared& shared, std::array<Band, band_count>& bands) {
    for (std::size_t n = 0; n < band_count; ++n)
        bands[n] = shared.band(n);
}

} // namespace

void EqScreen::draw(Drawing& d) {
    guarded(lock_, poisoned_, [&] {
        Ui& ui = *ui_;
        read_bands(*shared_, ui.bands);
        // The shape can change without the screen, so a selection whose band is now off is dropped
        // before anything is drawn from it.
        if (ui.selected && ui.bands[*ui.selected].shape == off)
            ui.selected.reset();
        const float rate = shared_->rate;
        // The curves use the scaled gain, as the audio does, while the points show the stored one:
        // 12 dB at a scale of 50 draws a 6 dB curve below a point at 12.
        const float scale = shared_->get(1) / 100.0f;
        const float top_freq = std::min(20000.0f, 0.49f * rate);

        d.clip = std::array<float, 4>{left, top, right, graph_bottom};

        // Spectrum of the output.
        if (!ui.view)
            ui.view = std::make_unique<View>();
        View& v = *ui.view;
        v.fft.load(shared_->ring);
        v.fft.transform();
        for (std::size_t k = 0; k < built_in::analysis_bins; ++k) {
            const float l = v.fft.bin_db(k);
            // A louder bin jumps up at once, and a quieter one moves 30% of the way per draw: from
            // -20 towards -80 the next level is -38.
            v.levels[k] = l > v.levels[k] ? l : 0.7f * v.levels[k] + 0.3f * l;
        }
        const float bin = rate / static_cast<float>(built_in::analysis_size);
        const float limit = std::min(0.49f * rate, 20000.0f);
        std::vector<Point> spectrum;
        for (int i = 0; i < curve_points; ++i) {
            const float x = left + 2.0f * static_cast<float>(i);
            const float fc = freq_of(x);
            // lo and hi are fractional bin positions around fc, reaching 1/24 octave or one unit
            // of x to each side, whichever is wider, and capped at limit.
            const float lo =
                std::min({fc / std::pow(2.0f, 1.0f / 24), freq_of(x - 1), limit}) / bin;
            const float hi =
                std::min(std::max(fc * std::pow(2.0f, 1.0f / 24), freq_of(x + 1)), limit) / bin;
            float level;
            // At low frequencies the window is narrower than a bin, so the level is interpolated:
            // lo = 3.25 gives bin 3 plus a quarter of the step to bin 4. Wider windows take their
            // loudest bin, so narrow peaks are not lost between points.
            if (hi - lo < 1) {
                const auto i0 =
                    std::min<std::size_t>(static_cast<std::size_t>(std::floor(lo)), 4095);
                const std::size_t i1 = std::min<std::size_t>(i0 + 1, 4095);
                level = v.levels[i0] + (v.levels[i1] - v.levels[i0]) * (lo - std::floor(lo));
            } else {
                const auto first =
                    std::min<std::size_t>(static_cast<std::size_t>(std::ceil(lo)), 4095);
                // The max keeps the range from being empty, as max_element would then return an
                // end that must not be read. The cap at 4095 requires levels to hold at least 4096
                // bins.
                const auto last = std::max(
                    first, std::min<std::size_t>(static_cast<std::size_t>(std::floor(hi)), 4095));
                level = *std::max_element(v.levels.begin() + static_cast<std::ptrdiff_t>(first),
                                          v.levels.begin() + static_cast<std::ptrdiff_t>(last) + 1);
            }
            // The spectrum is tilted by 4.5 dB per octave around 1 kHz, and 84 dB span the height.
            // At 4 kHz a level of -51 becomes -42, which is half way down, at y = 119.
            const float tilted = (level + 4.5f * std::log2(fc / 1000.0f)) / -84.0f;
            spectrum.push_back({x, top + 198.0f * std::clamp(tilted, 0.0f, 1.0f)});
        }
        // The curve ends at the right, so the right corner has to come first for the outline to
        // close without crossing itself.
        spectrum.push_back({right, graph_bottom});
        spectrum.push_back({left, graph_bottom});
        d.fill_down(spectrum, band_colors[0].alpha(0.16f), band_colors[0].alpha(0.02f), top,
                    graph_bottom);

        // Grid.
        static constexpr std::pair<float, const char*> freq_lines[] = {
            {50, "50"},   {100, "100"}, {200, "200"}, {500, "500"},
            {1000, "1k"}, {2000, "2k"}, {5000, "5k"}, {10000, "10k"}};
        for (const auto& [f, name] : freq_lines) {
            const float x = x_of(f);
            const Point line[] = {{x, top}, {x, graph_bottom}};
            d.line(line, grid, 0.6f);
            d.text(name, label, Align::left, x + 2, 213, 6.5f);
        }
        for (int db = -18; db <= 18; db += 6) {
            const float y = y_of(static_cast<float>(db));
            const Point line[] = {{left, y}, {right, y}};
            d.line(line, db == 0 ? grid.alpha(0.45f) : grid, 0.6f);
            d.text(format("%+d", db), label, Align::right, 501, y - 4, 6);
        }

        // Band curves and their sum.
        std::vector<float> total(curve_points, 0.0f);
        std::vector<Point> curve(curve_points);
        for (std::size_t n = 0; n < band_count; ++n) {
            const Band& b = ui.bands[n];
            if (b.shape == off)
                continue;
            // Computed from the stored knobs, not from the audio's gliding values, so the graph
            // shows at once where the sound is heading.
            const Stages st = settings(b.shape, b.slope, b.freq, b.gain * scale, b.q, rate);
            for (int i = 0; i < curve_points; ++i) {
                const float x = left + 2.0f * static_cast<float>(i);
                const float r = response_db(st, std::min(freq_of(x), top_freq), rate);
                // Bands in series multiply their magnitudes, so their dB values add. The sum takes
                // r before the clamp, and the output level is not part of it.
                total[i] += r;
                // At 30 dB the curve lies outside the clip area, so a steep cut runs out of the
                // graph instead of flattening along its edge.
                curve[i] = {x, y_of(std::clamp(r, -30.0f, 30.0f))};
            }
            const bool chosen = ui.selected == n;
            if (chosen) {
                // The two added corners close the area along the 0 dB line, so the fill lies
                // between the curve and that line.
                std::vector<Point> area = curve;
                area.push_back({right, zero_y});
                area.push_back({left, zero_y});
                d.fill(area, band_colors[n].alpha(0.16f));
            }
            d.line(curve, band_colors[n].alpha(chosen ? 0.85f : 0.4f), 1);
        }
        for (int i = 0; i < curve_points; ++i)
            curve[i] = {left + 2.0f * static_cast<float>(i),
                        y_of(std::clamp(total[i], -30.0f, 30.0f))};
        d.line(curve, bright, 1.6f);

        // Points.
        for (std::size_t n = 0; n < band_count; ++n) {
            const Band& b = ui.bands[n];
            if (b.shape == off)
                continue;
            const Point p = point_of(b);
            const float r =
                ui.hover && distance(p, ui.hover_point.x, ui.hover_point.y) <= hit_distance ? 7.5f
                                                                                            : 6.5f;
            if (ui.selected == n) {
                std::vector<Point> ring = dot(p.x, p.y, 9.5f);
                // The first point is repeated so that the line closes into a full circle.
                ring.push_back(ring.front());
                d.line(ring, bright, 1.2f);
            }
            d.fill(dot(p.x, p.y, r), band_colors[n]);
            d.text(std::to_string(n + 1), dark, Align::centre, p.x, p.y, 7.5f);
        }

        // Info line.
        std::optional<std::size_t> shown;
        // Hover is not updated during a drag, so the dragged band is looked up directly.
        if (const auto* held = std::get_if<DragPoint>(&ui.drag))
            shown = held->band;
        else if (ui.hover)
            shown = point_at(ui.bands, ui.selected, ui.hover_point.x, ui.hover_point.y);
        if (shown) {
            const Band& b = ui.bands[*shown];
            std::string info =
                std::to_string(*shown + 1) + "  " + shape_label(b.shape) + "  " + freq_text(b.freq);
            if (has_gain(b.shape))
                info += format("  %+.1f dB", static_cast<double>(b.gain));
            info += format("  Q %.2f", static_cast<double>(b.q));
            d.text(info, bright, Align::left, 11, 27, 7);
        } else if (std::all_of(ui.bands.begin(), ui.bands.end(),
                               [](const Band& b) { return b.shape == off; })) {
            d.text("Double-click to add a band", label, Align::centre, 255, 107, 8);
        }

        // Strip.
        d.clip = std::array<float, 4>{left, 219, right, bottom};
        const Point separator[] = {{left, 219}, {right, 219}};
        d.line(separator, grid.alpha(0.5f), 0.8f);
        if (!ui.selected) {
            d.text("Click a point to edit its band  \u00b7  drag it to move it  \u00b7  "
                   "double-click it to take it away",
                   label, Align::centre, 255, 234.5f, 7);
            // The clip has to be lifted on this early way out as well as at the end.
            d.clip.reset();
            return;
        }
        const std::size_t n = *ui.selected;
        const Band& b = ui.bands[n];
        const Color c = band_colors[n];
        d.fill(dot(17, 234.5f, 7.5f), c);
        d.text(std::to_string(n + 1), dark, Align::centre, 17, 234.5f, 8);
        // The numbers match the Shape values. Each button pictures a sample band at 1 kHz with 12
        // dB, drawn with 15 points from 100 Hz to 10 kHz; the clamp at 18 dB keeps the line within
        // 8.1 units of the button's middle.
        for (std::uint32_t s = 1; s <= 7; ++s) {
            const float x0 = 30.0f + 25.0f * static_cast<float>(s - 1);
            const bool current = s == b.shape;
            d.rect(current ? c.alpha(0.3f) : grid.alpha(0.1f), x0, 223, 24, 23);
            const Point box[] = {{x0, 223}, {x0 + 24, 223}, {x0 + 24, 246}, {x0, 246}, {x0, 223}};
            d.line(box, current ? c : grid, 0.6f);
            const Stages st = settings(s, 1, 1000, 12, is_cut(s) ? flat_q : 1.5f, 48000);
            std::vector<Point> picture;
            for (int m = 0; m <= 14; ++m) {
                const float t = static_cast<float>(m) / 14.0f;
                const float r = response_db(st, 1000.0f * std::pow(100.0f, t - 0.5f), 48000);
                picture.push_back({x0 + 3 + 18 * t, 234.5f - 0.45f * std::clamp(r, -18.0f, 18.0f)});
            }
            d.line(picture, current ? bright : label, 1);
        }
        const std::string values[3] = {freq_text(b.freq),
                                       format("%+.1f dB", static_cast<double>(b.gain)),
                                       format("%.2f", static_cast<double>(b.q))};
        static constexpr const char* names[3] = {"FREQ", "GAIN", "Q"};
        for (int f = 0; f < 3; ++f) {
            const FieldBox& box = fields[f];
            // The gain is only dimmed for shapes that do not use it; its stored value stays and
            // applies again when the band becomes a bell or a shelf.
            const bool enabled = f != 1 || has_gain(b.shape);
            d.rect(grid.alpha(0.1f), box.x, 223, box.w, 23);
            d.text(names[f], label, Align::centre, box.x + box.w / 2, 228.5f, 5.5f);
            d.text(values[f], enabled ? bright : label.alpha(0.4f), Align::centre,
                   box.x + box.w / 2, 238.5f, 7.5f);
        }
        static constexpr const char* slopes[3] = {"12", "24", "48"};
        for (std::uint32_t i = 0; i < 3; ++i) {
            const float x0 = 390.0f + 24.0f * static_cast<float>(i);
            // The index is the stored slope value, so the second button lights for slope 1.
            const bool lit = is_cut(b.shape) && b.slope == i;
            d.rect(lit ? c.alpha(0.3f) : grid.alpha(0.1f), x0, 223, 23, 23);
            const Color ink = !is_cut(b.shape) ? label.alpha(0.3f) : lit ? bright : label;
            d.text(slopes[i], ink, Align::centre, x0 + 11.5f, 231.5f, 7);
            d.text("dB", ink, Align::centre, x0 + 11.5f, 240.5f, 5);
        }
        const Point remove_box[] = {{478, 223}, {500, 223}, {500, 246}, {478, 246}, {478, 223}};
        d.line(remove_box, grid, 0.6f);
        const Point cross_a[] = {{485, 230.5f}, {493, 238.5f}};
        const Point cross_b[] = {{485, 238.5f}, {493, 230.5f}};
        d.line(cross_a, label, 1.2f);
        d.line(cross_b, label, 1.2f);
        d.clip.reset();
    });
}

bool EqScreen::pointer(const PointerEvent& e) {
    return guarded(lock_, poisoned_, [&]() -> bool {
        Ui& ui = *ui_;
        Shared& sh = *shared_;
        read_bands(sh, ui.bands);
        const bool in = inside(e.x, e.y);
        const bool graph = e.y <= graph_bottom;
        switch (e.tag) {
        case PointerTag::press: {
            if (e.p != 0 || !in)
                return false;
            if (graph) {
                // Set first, so a press on empty graph is held too; such a press also clears the
                // selection.
                ui.drag = DragHeld{};
                ui.selected = point_at(ui.bands, ui.selected, e.x, e.y);
                if (ui.selected) {
                    const Band& b = ui.bands[*ui.selected];
                    const Point p = point_of(b);
                    // The drag starts from the point's own position, not the pointer's, so
                    // grabbing a point off its centre does not make it jump.
                    ui.drag = DragPoint{p.x, p.y, b.q, p.y, *ui.selected};
                }
            } else if (ui.selected && ui.bands[*ui.selected].shape != off) {
                strip_press(ui, *ui.selected, e.x, e.y);
            } else {
                ui.drag = DragHeld{};
            }
            return true;
        }
        case PointerTag::release: {
            // The release counts as handled whenever a press was held, even if the pointer has
            // since left the screen area.
            const bool was = !std::holds_alternative<DragNone>(ui.drag);
            ui.drag = DragNone{};
            return was;
        }
        case PointerTag::move: {
            // For moves, p and q carry the bits of two floats, so they must be reinterpreted, not
            // converted.
            const float dx = std::bit_cast<float>(e.p);
            const float dy = std::bit_cast<float>(e.q);
            if (std::holds_alternative<DragNone>(ui.drag)) {
                ui.hover = in;
                ui.hover_point = {e.x, e.y};
                return false;
            }
            if (auto* p = std::get_if<DragPoint>(&ui.drag)) {
                p->x += dx;
                p->y += dy;
                sh.put(freq_knob(p->band), freq_of(p->x));
                // Vertical movement sets the gain where the shape has one. Otherwise it sets Q,
                // which doubles for every 60 units upwards, while the point itself stays on the 0
                // dB line.
                if (has_gain(ui.bands[p->band].shape))
                    sh.put(gain_knob(p->band), db_of(p->y));
                else
                    sh.put(q_knob(p->band), p->start_q * std::exp2((p->start_y - p->y) / 60.0f));
                sh.changed();
            } else if (auto* f = std::get_if<DragField>(&ui.drag)) {
                // Right and up both raise the value. Six units make 1 dB of gain; for frequency
                // and Q 60 units double the value, so 1000 Hz moved by 30 becomes about 1414 Hz.
                f->movement += dx - dy;
                // Counted from knob 2, each band has five knobs in the order shape, frequency,
                // gain, Q, slope, so a remainder of 2 is a gain.
                const bool gain = (f->knob - 2) % 5 == 2;
                sh.put(f->knob, gain ? f->start + f->movement / 6.0f
                                     : f->start * std::exp2(f->movement / 60.0f));
                sh.changed();
            }
            return true;
        }
        case PointerTag::wheel: {
            if (!in)
                return false;
            std::optional<std::uint32_t> knob;
            // Over the graph the wheel changes the Q of the point under the pointer; over the
            // strip it changes the field there.
            if (graph) {
                if (auto n = point_at(ui.bands, ui.selected, e.x, e.y))
                    knob = q_knob(*n);
            } else if (ui.selected && ui.bands[*ui.selected].shape != off) {
                if (auto f = field_at(e.x, e.y))
                    knob = field_knob(*f, *ui.selected);
            }
            if (!knob)
                return false;
            const float h = std::bit_cast<float>(e.q) / 50.0f;
            const float now = sh.get(*knob);
            const int kind = static_cast<int>((*knob - 2) % 5);
            // With h at 1, frequency moves by a twelfth of an octave, gain by half a dB and Q by a
            // quarter of a doubling.
            sh.put(*knob, kind == 1   ? now * std::exp2(h / 12.0f)
                          : kind == 2 ? now + h / 2.0f
                                      : now * std::exp2(h / 4.0f));
            sh.changed();
            return true;
        }
        case PointerTag::double_click: {
            if (!in)
                return false;
            // Ending the drag keeps later moves from writing to a band that is removed here.
            ui.drag = DragNone{};
            if (graph) {
                if (auto n = point_at(ui.bands, ui.selected, e.x, e.y)) {
                    remove(*n);
                    ui.selected.reset();
                } else if (auto added = add(e.x, e.y)) {
                    ui.selected = added;
                }
            } else if (ui.selected) {
                const std::size_t n = *ui.selected;
                const auto f = field_at(e.x, e.y);
                // A double click on Gain or Q restores its default, which for Q depends on whether
                // the band is a cut; Freq has none.
                if (f == 2) {
                    sh.put(gain_knob(n), 0);
                    sh.changed();
                } else if (f == 3) {
                    sh.put(q_knob(n), is_cut(ui.bands[n].shape) ? flat_q : 1.0f);
                    sh.changed();
                }
            }
            return true;
        }
        case PointerTag::leave:
            ui.hover = false;
            return false;
        }
        return false;
    });
}

void EqScreen::strip_press(Ui& ui, std::size_t n, float x, float y) {
    Shared& sh = *shared_;
    const Band& b = ui.bands[n];
    // The default for presses that hit a gap or a button; only a field replaces it with a drag at
    // the end.
    ui.drag = DragHeld{};
    if (y < 223 || y > 246)
        return;
    if (x >= 30 && x <= 204) {
        // Buttons are 25 apart and 24 wide: x = 85 gives 55 / 25 = 2.2, so shape 3, whose button
        // starts at 80.
        const auto s = static_cast<std::uint32_t>(std::min((x - 30) / 25, 6.0f)) + 1;
        const float x0 = 30.0f + 25.0f * static_cast<float>(s - 1);
        if (x > x0 + 24)
            return; // between two buttons
        // Q follows the shape only while it still has the default of the kind being left, 1 or
        // flat_q; a Q set to something else is kept.
        if (is_cut(s) && !is_cut(b.shape) && b.q == 1.0f)
            sh.put(q_knob(n), flat_q);
        else if (!is_cut(s) && is_cut(b.shape) && b.q == flat_q)
            sh.put(q_knob(n), 1);
        // Q is stored before this and changed() follows both, so the read it prompts finds the new
        // shape and Q together.
        sh.put(shape_knob(n), static_cast<float>(s));
        sh.changed();
        return;
    }
    if (x >= 390 && x <= 461) {
        const auto i = static_cast<std::uint32_t>(std::min((x - 390) / 24, 2.0f));
        if (x > 390.0f + 24.0f * static_cast<float>(i) + 23)
            return;
        // The slope buttons do nothing for other shapes, though the press is still held.
        if (is_cut(b.shape)) {
            sh.put(slope_knob(n), static_cast<float>(i));
            sh.changed();
        }
        return;
    }
    if (x >= 478 && x <= 500) {
        sh.put(shape_knob(n), off);
        sh.changed();
        ui.selected.reset();
        return;
    }
    if (auto f = field_at(x, y))
        ui.drag = DragField{sh.get(field_knob(*f, n)), 0, field_knob(*f, n)};
}

// Takes no lock, since pointer calls it with the lock held. Slope is not written, so a cut added
// here uses the slope the band last had.
std::optional<std::size_t> EqScreen::add(float x, float y) {
    Shared& sh = *shared_;
    std::size_t n = 0;
    while (n < band_count && sh.band(n).shape != off)
        ++n;
    if (n == band_count)
        return std::nullopt;
    const float u = (x - left) / 498.0f;
    // The outer 4% at each side makes a cut: x below about 25.9 gives a low cut, above about 484.1
    // a high cut. Elsewhere it is a bell with its gain taken from y, so y = 74 gives +12 dB.
    const Shape shape = u < 0.04f ? low_cut : u > 0.96f ? high_cut : bell;
    sh.put(shape_knob(n), static_cast<float>(shape));
    sh.put(freq_knob(n), freq_of(x));
    sh.put(gain_knob(n), shape == bell ? db_of(y) : 0.0f);
    sh.put(q_knob(n), shape == bell ? 1.0f : flat_q);
    sh.changed();
    return n;
}

// Only the shape is stored; frequency, gain, Q and slope keep their values. Clearing the selection
// is left to the caller, or to the next draw.
void EqScreen::remove(std::size_t band) {
    shared_->put(shape_knob(band), off);
    shared_->changed();
}

} // namespace eq
