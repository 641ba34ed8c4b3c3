/*
 * Transforms a complex signal in place by the radix-2 method. Neither direction scales, so forward
 * then inverse gives n times the input; spectrum_of divides by n for that reason. The length must
 * be 0 or a power of two, or the last butterfly block runs past the end, and im must be as long as
 * re.
 */
#include "rovivev/modules/kel/wavetables.hpp"

#include <cmath>
#include <numbers>
#include <utility>

namespace rovivev::modules::kel::wavetables {

void fft(std::span<double> re, std::span<double> im, bool inverse) {
    const std::size_t n = re.size();
    if (n <= 1)
        return;
    // j counts with its bits reversed: for n = 8, i = 1, 2, 3 meets j = 4, 2, 6. Testing i < j
    // swaps each pair once.
    for (std::size_t i = 1, j = 0; i < n; ++i) {
        std::size_t bit = n / 2;
        while (j & bit) {
            j &= ~bit;
            bit /= 2;
        }
        j |= bit;
        if (i < j) {
            std::swap(re[i], re[j]);
            std::swap(im[i], im[j]);
        }
    }
    for (std::size_t len = 2; len <= n; len *= 2) {
        const double step = (inverse ? 2.0 : -2.0) * std::numbers::pi / static_cast<double>(len);
        const std::size_t half = len / 2;
        for (std::size_t k = 0; k < half; ++k) {
            const double wr = std::cos(static_cast<double>(k) * step);
            const double wi = std::sin(static_cast<double>(k) * step);
            for (std::size_t s = 0; s < n; s += len) {
                const std::size_t a = s + k;
                const std::size_t b = a + half;
                const double vr = re[b] * wr - im[b] * wi;
                const double vi = re[b] * wi + im[b] * wr;
                re[b] = re[a] - vr;
                im[b] = im[a] - vi;
                re[a] += vr;
                im[a] += vi;
            }
        }
    }
}

} // namespace rovivev::modules::kel::wavetables
