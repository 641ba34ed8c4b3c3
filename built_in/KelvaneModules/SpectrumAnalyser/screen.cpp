/*
 * Draws the analyser's picture and answers the pointer. Unless frozen, each draw takes the ring's
 * samples through the transform into two curves, the smoothed one and the peaks, then maps them
 * over the frequency axis to points. Knob values come from the shared Ring as relaxed atomics,
 * while the curves, hover and freeze state sit in the view under a mutex held for the whole of a
 * draw or pointer call. An exception inside draw poisons the screen, and from then on both calls
 * return at once.
 */
#include "SpectrumAnalyser/spectrum.hpp"
#include "built_in/screen_drawing.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <string>

namespace spectrum {

using built_in::format;
using built_in::rgb;
using kelvane_module::panel::Align;
using kelvane_module::panel::Color;
using kelvane_module::panel::Drawing;
using kelvane_module::panel::Point;
using kelvane_module::panel::PointerEvent;
using kelvane_module::panel::PointerTag;

namespace {

// The same rectangle that Spectrum::panel() gives its screen: 8 + 239 = 247 and 22 + 132 = 154.
constexpr float left = 8, right = 247, top = 22, bottom = 154, width = 239;
constexpr int columns = 240;

constexpr Color grid = rgb(0x8a9298, 0.25f);
constexpr Color label = rgb(0x9aa2a8, 0.8f);
constexpr Color green = rgb(0x6dd68e, 1);
constexpr Color amber = rgb(0xf0b44a, 1);
constexpr Color pale = rgb(0xe6eaec, 1);

// Maps a frequency to x, and back from a fraction t of the width rather than from an x. The log
// scale starts at 20 Hz and the linear one at 0; both end at nyquist.
struct Axis {
    float nyquist;
    bool log;

    float x(float f) const {
        return log ? left + width * std::log(f / 20.0f) / std::log(nyquist / 20.0f)
                   : left + width * f / nyquist;
    }
    float freq(float t) const { return log ? 20.0f * std::pow(nyquist / 20.0f, t) : nyquist * t; }
};

} // namespace

SpectrumScreen::SpectrumScreen(std::shared_ptr<Ring> ring) : ring_(std::move(ring)) {}

float SpectrumScreen::level(const Ring& ring, std::span<const float> curve, float lo, float hi) {
    const float bin = ring.sample_rate / static_cast<float>(built_in::analysis_size);
    const float a = lo / bin;
    const float b = hi / bin;
    // When the axis ends at half the sample rate, its last column lies at bin 4096, one past the
    // curve's end, so the index is capped.
    const auto index = [](float v) -> std::size_t {
        return v > 0 ? std::min<std::size_t>(static_cast<std::size_t>(v), 4095) : 0; // NaN too
    };
    if (b - a < 1) {
        const std::size_t i = index(std::floor(a));
        const std::size_t j = std::min<std::size_t>(i + 1, 4095);
        return curve[i] + (curve[j] - curve[i]) * (a - std::floor(a));
    }
    const std::size_t first = index(std::ceil(a));
    // For a = 10.2 and b = 12.7 the loop reads bins 11 and 12. max() keeps last from falling below
    // first, so at least one bin is read.
    const std::size_t last = std::max(first, index(std::floor(b)));
    float best = std::numeric_limits<float>::lowest();
    for (std::size_t k = first; k <= last; ++k)
        if (curve[k] > best) // NaN skipped
            best = curve[k];
    return best;
}

void SpectrumScreen::analyse() {
    View& v = view_;
    v.fft.load(ring_->samples);
    v.fft.transform();
    const float smooth = ring_->smooth.load(std::memory_order_relaxed);
    const bool hold = ring_->hold.load(std::memory_order_relaxed) >= 0.5f;
    for (std::size_t r = 0; r < built_in::analysis_bins; ++r) {
        const float db = v.fft.bin_db(r);
        float& s = v.smoothed[r];
        // A louder bin is taken at once and a quieter one blended in: with smooth 0.7, a drop from
        // 0 to -180 dB gives 0.3 × -180 = -54 after one analysis. The pace thus follows the number
        // of draws, not the time.
        s = s < db ? db : (1 - smooth) * db + smooth * s;
        float& p = v.peaks[r];
        // With hold off the peaks copy the curve, so switching hold on starts from the current
        // level. With hold on they sink 0.35 dB per analysis until they meet the curve.
        p = !hold ? s : std::isnan(p) ? s : std::max(s, p - 0.35f);
    }
}

void SpectrumScreen::draw(Drawing& d) {
    std::lock_guard hold_lock(lock_);
    if (poisoned_)
        return;
    try {
        View& v = view_;
        if (!v.frozen)
            analyse();
        const float floor = ring_->floor.load(std::memory_order_relaxed);
        const Axis axis{std::min(ring_->sample_rate / 2, 20000.0f),
                        ring_->scale.load(std::memory_order_relaxed) < 0.5f};
        // Puts +6 dB at the top and the floor at the bottom: with a floor of -96, 0 dB lies at 22
        // + 132 × 6 / 102 = 29.76. The floor must stay below 6, which set_param() ensures by its
        // limit of -24.
        const auto y_of = [&](float db) {
            return top + 132.0f * (6 - std::clamp(db, floor, 6.0f)) / (6 - floor);
        };

        d.clip = std::array<float, 4>{left, top, right, bottom};
        struct Mark {
            float f;
            const char* name;
        };
        static constexpr Mark log_marks[] = {{100, "100"}, {1000, "1k"}, {10000, "10k"}};
        static constexpr Mark lin_marks[] = {{5000, "5k"}, {10000, "10k"}, {15000, "15k"}};
        // Both lists need the same length, or the conditional would yield a pointer that a
        // range-based for cannot walk.
        for (const Mark& m : axis.log ? log_marks : lin_marks) {
            const float x = axis.x(m.f);
            const Point line[] = {{x, top}, {x, bottom}};
            d.line(line, grid, 0.6f);
            d.text(m.name, label, Align::left, x + 2, 149, 6.5f);
        }
        // The floor itself gets no line: at -96 the last one is -84.
        for (float p = 0; p > floor; p -= 12) {
            const float y = y_of(p);
            const Point line[] = {{left, y}, {right, y}};
            d.line(line, grid, 0.6f);
            d.text(format("%.0f", static_cast<double>(p)), label, Align::left, 11, y - 4, 6.5f);
        }

        // On a 20 Hz to 20 kHz log axis at 48 kHz, the first column spans 0.6 Hz, a tenth of a
        // bin, and the last about 580 Hz, some 100 bins. level() interpolates the former and takes
        // the maximum of the latter, so a narrow peak is not lost between columns.
        const auto trace = [&](const std::vector<float>& curve) {
            std::vector<Point> points;
            for (int i = 0; i < columns; ++i) {
                const float lo = axis.freq(static_cast<float>(i) / width);
                const float hi = axis.freq(static_cast<float>(i + 1) / width);
                points.push_back(
                    {left + static_cast<float>(i), y_of(level(*ring_, curve, lo, hi))});
            }
            return points;
        };
        std::vector<Point> points = trace(v.smoothed);
        std::vector<Point> area = points;
        // The two bottom corners close the shape for the fill. They go on a copy, so the outline
        // drawn from points does not run along the bottom.
        area.push_back({right, bottom});
        area.push_back({left, bottom});
        d.fill_down(area, green.alpha(0.45f), green.alpha(0.03f), top, bottom);
        d.line(points, green, 1.2f);
        if (ring_->hold.load(std::memory_order_relaxed) >= 0.5f)
            d.line(trace(v.peaks), amber.alpha(0.85f), 0.8f);

        if (v.hover) {
            const float t = std::clamp((v.hover_x - left) / width, 0.0f, 1.0f);
            const float f = axis.freq(t);
            // Equal limits make a span of zero, so level() interpolates at exactly this frequency.
            const float db = level(*ring_, v.smoothed, f, f);
            const Point line[] = {{v.hover_x, top}, {v.hover_x, bottom}};
            d.line(line, pale.alpha(0.6f), 0.7f);
            const std::string where = f < 1000 ? format("%.0f Hz", static_cast<double>(f))
                                               : format("%.2f kHz", static_cast<double>(f) / 1000);
            const std::string text = where + format("  %.0f dB", static_cast<double>(db));
            if (t < 0.6f)
                d.text(text, pale, Align::left, v.hover_x + 4, 30, 7);
            else
                d.text(text, pale, Align::right, v.hover_x - 4, 30, 7);
        }
        if (v.frozen)
            d.text("FROZEN", amber, Align::right, 243, 149, 6.5f);
    } catch (...) {
        poisoned_ = true;
        throw;
    }
}

bool SpectrumScreen::pointer(const PointerEvent& e) {
    std::lock_guard hold_lock(lock_);
    if (poisoned_)
        return false;
    View& v = view_;
    const bool inside = e.x >= left && e.x <= right && e.y >= top && e.y <= bottom;
    switch (e.tag) {
    case PointerTag::leave:
        v.hover = false;
        return false;
    case PointerTag::move:
        // A move beyond the edges ends the hover just as a leave does.
        v.hover = inside;
        v.hover_x = e.x;
        v.hover_y = e.y;
        return false;
    case PointerTag::press:
        if (e.p != 0 || !inside)
            return false;
        v.frozen = !v.frozen;
        return true;
    default:
        return false;
    }
}

} // namespace spectrum
