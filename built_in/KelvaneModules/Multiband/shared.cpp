/*
 * Keeps the knob cells within their ranges and edits the band layout on top of them. Once the
 * constructor has stored the defaults, put is the one gate for writes and clamps each value, while
 * freqs applies the crossover spacing on reading, so a stored crossover can differ from the one in
 * use. split and merge work from a snapshot of freqs, shift bands cell by cell, store the new
 * count and then call changed once. Single cells are atomic, but a layout edit as a whole is not.
 */
#include "Multiband/shared.hpp"

#include <algorithm>
#include <cmath>

namespace multiband {

namespace {

constexpr float third = 1.2599210f; // a third of an octave
constexpr float two_thirds = 1.5874011f;

float switch_value(float v) {
    return std::round(std::clamp(v, 0.0f, 1.0f));
}

} // namespace

float default_of(std::size_t index) {
    static constexpr float heads[] = {0.01f, 0.15f, 1, 0, 3, 200, 2000, 5000, 9000, 14000};
    static constexpr float band[] = {-20, 4, 0, 0, 0};
    if (index < first_band)
        return heads[index];
    if (index < knob_count)
        return band[(index - first_band) % 5];
    return 0;
}

std::size_t band_count_of(float bands) {
    // Written so that NaN, which fails the comparison, also gives 1; the test for 6 comes before
    // the cast because converting a huge float would be undefined.
    if (!(bands >= 1))
        return 1;
    return bands >= 6 ? 6 : static_cast<std::size_t>(bands);
}

std::array<float, max_crossovers> spaced(const std::array<float, max_crossovers>& crossovers,
                                         float rate) {
    const float hi = std::min(0.45f * rate, 20000.0f);
    std::array<float, max_crossovers> f{};
    // min and max stand in for std::clamp because hi falls below 20 at a very low rate, and clamp
    // needs ordered bounds.
    f[0] = std::isnan(crossovers[0]) ? 20.0f : std::min(std::max(crossovers[0], 20.0f), hi);
    for (std::size_t k = 1; k < max_crossovers; ++k) {
        const float floor = f[k - 1] * third;
        // The cap wins over the spacing: at 44100 with all five set to 20000, each lands on 19845.
        f[k] = std::isnan(crossovers[k]) ? floor : std::min(std::max(floor, crossovers[k]), hi);
    }
    return f;
}

Shared::Shared(float working_rate) : rate(working_rate) {
    for (std::size_t i = 0; i < knob_count; ++i)
        values_[i].store(default_of(i), std::memory_order_relaxed);
    for (auto& l : levels)
        l.store(-120, std::memory_order_relaxed);
}

void Shared::put(std::size_t index, float v) {
    if (index >= knob_count || !std::isfinite(v))
        return;
    float stored = 0;
    switch (index) {
    case attack_knob:
        stored = std::clamp(v, 0.0001f, 0.1f);
        break;
    case release_knob:
        stored = std::clamp(v, 0.01f, 2.0f);
        break;
    case mix_knob:
        stored = std::clamp(v, 0.0f, 1.0f);
        break;
    case output_knob:
        stored = std::clamp(v, -24.0f, 24.0f);
        break;
    case bands_knob:
        stored = std::round(std::clamp(v, 1.0f, 6.0f));
        break;
    default:
        if (index < first_band) {
            stored = std::clamp(v, 20.0f, 20000.0f);
            break;
        }
        switch ((index - first_band) % 5) {
        case thresh:
            stored = std::clamp(v, -60.0f, 0.0f);
            break;
        case ratio:
            stored = std::clamp(v, 1.0f, 100.0f);
            break;
        case gain:
            stored = std::clamp(v, -24.0f, 24.0f);
            break;
        default:
            stored = switch_value(v);
            break;
        }
    }
    values_[index].store(stored, std::memory_order_relaxed);
}

std::array<float, max_crossovers> Shared::freqs() const {
    std::array<float, max_crossovers> c{};
    for (std::size_t k = 0; k < max_crossovers; ++k)
        c[k] = value(first_crossover + k);
    return spaced(c, rate);
}

void Shared::copy_band(std::size_t from, std::size_t to) {
    for (std::size_t field = 0; field < 5; ++field) {
        const std::size_t source = band_knob(from, field);
        if (source < knob_count)
            put(band_knob(to, field), value(source));
    }
}

std::optional<std::size_t> Shared::split(float freq) {
    const std::size_t n = bands();
    if (n == max_bands || std::isnan(freq))
        return std::nullopt;
    const auto f = freqs();
    std::size_t b = 0;
    // A frequency right on a crossover belongs to the band above it.
    for (std::size_t k = 0; k + 1 < n; ++k)
        if (f[k] <= freq)
            ++b;
    const float lo = b == 0 ? 20.0f : f[b - 1];
    const float hi = b == n - 1 ? 20000.0f : f[b];
    // Both halves need a third of an octave: 1000 to 1300 Hz is a ratio of 1.3, below 1.587, so it
    // is refused.
    if (hi / lo < two_thirds)
        return std::nullopt;
    for (std::size_t s = n - 1; s > b; --s)
        put(first_crossover + s, f[s - 1]);
    for (std::size_t s = 0; s < b; ++s)
        put(first_crossover + s, f[s]);
    put(first_crossover + b, std::min(std::max(freq, lo * third), hi / third));
    // Goes from the top down so that each band is copied before its cells are overwritten.
    for (std::size_t k = n; k >= b + 2; --k)
        copy_band(k - 1, k);
    copy_band(b, b + 1);
    put(bands_knob, static_cast<float>(n + 1));
    changed();
    return b + 1;
}

void Shared::merge(std::size_t band, bool keep_upper) {
    const std::size_t n = bands();
    if (band + 1 >= n)
        return;
    const auto f = freqs();
    if (keep_upper)
        copy_band(band + 1, band);
    // Goes upwards here, since each target has already been copied or given up.
    for (std::size_t k = band + 2; k < n; ++k)
        copy_band(k, k - 1);
    for (std::size_t field = 0; field < 5; ++field)
        put(band_knob(n - 1, field), default_of(band_knob(n - 1, field)));
    // n - 1 bands need n - 2 crossovers; the one at index band drops out, so merging band 0 with
    // crossovers 200 and 2000 leaves 2000.
    for (std::size_t k = 0; k + 3 <= n; ++k)
        put(first_crossover + k, k < band ? f[k] : f[k + 1]);
    put(bands_knob, static_cast<float>(n - 1));
    changed();
}

} // namespace multiband
