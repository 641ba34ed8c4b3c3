#pragma once

// What the Multiband module and its screen hold together: the knob values as
// the module uses them, the recent input and output, the band meters and a
// change counter. Every cell is a word of its own, written and read without a
// lock; the counter moves after the cells it announces.

#include "built_in/analysis.hpp"

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <optional>

namespace multiband {

inline constexpr std::size_t knob_count = 40;
inline constexpr std::size_t max_bands = 6;
inline constexpr std::size_t max_crossovers = max_bands - 1;

// Knob indices.
inline constexpr std::size_t attack_knob = 0, release_knob = 1, mix_knob = 2, output_knob = 3,
                             bands_knob = 4, first_crossover = 5, first_band = 10;
// The five settings of band b start at band_knob(b, 0).
enum Field : std::size_t { thresh = 0, ratio = 1, gain = 2, bypass = 3, solo = 4 };
constexpr std::size_t band_knob(std::size_t band, std::size_t field) {
    return first_band + 5 * band + field;
}

// The default of a knob index (0 past the last knob).
float default_of(std::size_t index);

// The band count of a Bands value: towards zero, then 1 to 6.
std::size_t band_count_of(float bands);

// The crossovers in use for five crossover values at a working rate: each at
// least a third of an octave above the one below, none above
// min(0.45 * rate, 20 kHz).
std::array<float, max_crossovers> spaced(const std::array<float, max_crossovers>& crossovers,
                                         float rate);

class Shared {
public:
    explicit Shared(float rate);

    // The knob value in use.
    float value(std::size_t index) const { return values_[index].load(std::memory_order_relaxed); }
    // Stores a finite value at a knob index, clamped (and rounded for the
    // switches and Bands); does not move the counter.
    void put(std::size_t index, float value);
    // Announces changes made with put.
    void changed() { version_.fetch_add(1, std::memory_order_release); }
    std::uint32_t version() const { return version_.load(std::memory_order_acquire); }

    std::size_t bands() const { return band_count_of(value(bands_knob)); }
    std::array<float, max_crossovers> freqs() const;

    void copy_band(std::size_t from, std::size_t to);
    // Splits the band holding `freq` at `freq`; gives the new upper band.
    std::optional<std::size_t> split(float freq);
    // Joins `band` and the one above it, which keeps the lower band's
    // settings, or the upper's with keep_upper.
    void merge(std::size_t band, bool keep_upper);

    const float rate;

    // The last input and output samples as (L + R) / 2, for the spectra.
    built_in::SampleRing input;
    built_in::SampleRing output;
    std::array<std::atomic<float>, max_bands> reductions{};
    std::array<std::atomic<float>, max_bands> levels{};

private:
    std::array<std::atomic<float>, knob_count> values_{};
    std::atomic<std::uint32_t> version_{0};
};

} // namespace multiband
