/*
 * Turns a block of samples from a ring into a spectrum in decibels. The constructor builds the
 * window and the sine tables once; load, transform and bin_db then run in that order, passing data
 * through re and im. The transform works in place, so each one needs a fresh load.
 */
#include "built_in/analysis.hpp"

#include <cmath>
#include <numbers>
#include <utility>

namespace built_in {

Fft::Fft()
    : re(analysis_size), im(analysis_size), window_(analysis_size), cos_(analysis_bins),
      sin_(analysis_bins) {
    const double step = 2.0 * std::numbers::pi / static_cast<double>(analysis_size);
    for (std::size_t i = 0; i < analysis_size; ++i) {
        // Rises from 0 at i = 0 to 1 at the middle; the sum lets bin_db undo the level the window
        // takes away.
        window_[i] = static_cast<float>(0.5 - 0.5 * std::cos(step * static_cast<double>(i)));
        window_sum_ += window_[i];
    }
    for (std::size_t k = 0; k < analysis_bins; ++k) {
        cos_[k] = static_cast<float>(std::cos(step * static_cast<double>(k)));
        sin_[k] = static_cast<float>(std::sin(step * static_cast<double>(k)));
    }
}

void Fft::load(const SampleRing& ring) {
    const std::uint64_t start = ring.written.load(std::memory_order_relaxed);
    for (std::size_t i = 0; i < analysis_size; ++i) {
        const float s = ring.samples[(start + i) % analysis_size].load(std::memory_order_relaxed);
        re[i] = s * window_[i];
        im[i] = 0;
    }
}

void Fft::transform() {
    constexpr std::size_t n = analysis_size;
    // Bit-reversed order, for a power-of-two size: j counts with its carry running down from the
    // top bit, so with 8 points 1 swaps with 4 and 3 with 6. Testing i < j swaps a pair only once.
    for (std::size_t i = 1, j = 0; i < n; ++i) {
        std::size_t bit = n >> 1;
        for (; j & bit; bit >>= 1)
            j ^= bit;
        j ^= bit;
        if (i < j) {
            std::swap(re[i], re[j]);
            std::swap(im[i], im[j]);
        }
    }
    for (std::size_t length = 2; length <= n; length <<= 1) {
        const std::size_t step = n / length;
        const std::size_t half = length / 2;
        for (std::size_t b = 0; b < n; b += length)
            for (std::size_t k = 0; k < half; ++k) {
                const float c = cos_[k * step];
                const float s = sin_[k * step];
                const std::size_t u = b + k;
                const std::size_t v = u + half;
                const float t_re = c * re[v] + s * im[v];
                const float t_im = c * im[v] - s * re[v];
                re[v] = re[u] - t_re;
                im[v] = im[u] - t_im;
                re[u] += t_re;
                im[u] += t_im;
            }
    }
}

float Fft::bin_db(std::size_t k) const {
    // A sine of amplitude 5 centred on a bin reads 0 dB, one of 2.5 about -6 dB; the 1e-9 holds
    // silence at -180 dB.
    const float m = std::sqrt(re[k] * re[k] + im[k] * im[k]) * 2.0f / (window_sum_ * 5.0f);
    return 20.0f * std::log10(m + 1e-9f);
}

} // namespace built_in
