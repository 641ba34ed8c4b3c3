/*
 * Turns waveform frames into band-limited tables and interpolates between them. Each source
 * becomes a spectrum of up to 512 partials, from which the constructor renders ten levels by
 * inverse FFT. Reading goes from read, which blends levels and frames as the Spot asks, to at,
 * which interpolates within one table. The constructor and at must agree on how a frame is laid
 * out: its samples plus three copied ones.
 */
#include "rovivev/modules/kel/wavetables.hpp"

#include <algorithm>
#include <cmath>
#include <complex>
#include <numbers>

namespace rovivev::modules::kel::wavetables {

namespace {

using Spectrum = std::array<std::complex<double>, max_partials>;

// Level l holds partials 1 to 512 >> l, from 512 at level 0 to a single one at level 9. The sizes
// give the highest partial at least 8 samples per period, and are powers of two because fft needs
// that.
constexpr std::array<std::size_t, level_count> level_sizes = {4096, 2048, 1024, 512, 512,
                                                              512,  512,  512,  512, 512};

bool power_of_two(std::size_t n) {
    return n != 0 && (n & (n - 1)) == 0;
}

void spectrum_of(const Harmonics& h, Spectrum& out) {
    const std::size_t count = std::min(h.amplitudes.size(), max_partials);
    // A sine of amplitude a is -a/2 i at its partial, plus the conjugate that the Bank constructor
    // mirrors in.
    for (std::size_t k = 0; k < count; ++k)
        out[k] = {0.0, -0.5 * h.amplitudes[k]};
}

// Partials 1 .. min((n - 1) / 2, 512) of one period, each X[k] / n.
void spectrum_of(const Cycle& c, Spectrum& out) {
    const std::size_t n = c.samples.size();
    // Staying below n / 2 leaves out the bin that is its own mirror: n = 8 gives 3 partials, n = 2
    // gives none.
    const std::size_t m = std::min(n == 0 ? 0 : (n - 1) / 2, max_partials);
    if (m == 0)
        return;
    const double scale = 1.0 / static_cast<double>(n);
    if (power_of_two(n)) {
        std::vector<double> re(c.samples), im(n, 0.0);
        fft(re, im, false);
        for (std::size_t k = 1; k <= m; ++k)
            out[k - 1] = {re[k] * scale, im[k] * scale};
        return;
    }
    std::vector<double> cosines(n), sines(n);
    for (std::size_t j = 0; j < n; ++j) {
        const double angle =
            2.0 * std::numbers::pi * static_cast<double>(j) / static_cast<double>(n);
        cosines[j] = std::cos(angle);
        sines[j] = std::sin(angle);
    }
    for (std::size_t k = 1; k <= m; ++k) {
        double re = 0.0, im = 0.0;
        std::size_t index = 0; // (j * k) mod n
        for (std::size_t j = 0; j < n; ++j) {
            re += c.samples[j] * cosines[index];
            im -= c.samples[j] * sines[index];
            index += k;
            // k is less than n, so a single subtraction keeps index in range.
            if (index >= n)
                index -= n;
        }
        out[k - 1] = {re * scale, im * scale};
    }
}

// The largest magnitude, passing over NaN.
double peak_of(std::span<const double> v) {
    double peak = 0.0;
    for (double x : v)
        if (std::fabs(x) > peak)
            peak = std::fabs(x);
    return peak;
}

} // namespace

Bank::Bank(std::span<const Source> sources, bool together) : frames(sources.size()) {
    for (std::size_t l = 0; l < level_count; ++l) {
        levels[l].size = level_sizes[l];
        levels[l].data.reserve(frames * (level_sizes[l] + 3));
    }
    std::vector<double> peaks;
    peaks.reserve(frames);
    std::array<std::vector<double>, level_count> cycles;
    std::vector<double> im;
    for (const Source& source : sources) {
        Spectrum spectrum{};
        std::visit([&](const auto& s) { spectrum_of(s, spectrum); }, source);

        for (std::size_t l = 0; l < level_count; ++l) {
            const std::size_t n = level_sizes[l];
            auto& re = cycles[l];
            re.assign(n, 0.0);
            im.assign(n, 0.0);
            // Bin 0 stays zero, which drops a constant offset in the source. The conjugate at n -
            // h makes the result real, so im is not read afterwards.
            for (std::size_t h = 1; h <= (max_partials >> l); ++h) {
                re[h] = spectrum[h - 1].real();
                im[h] = spectrum[h - 1].imag();
                re[n - h] = re[h];
                im[n - h] = -im[h];
            }
            fft(re, im, true);
        }

        const double peak = peak_of(cycles[0]);
        peaks.push_back(peak);
        // The levels share level 0's gain, so a partial keeps its loudness when levels are
        // blended. A silent frame stays zero.
        const double gain = peak > 0.0 ? 1.0 / peak : 0.0;
        for (std::size_t l = 0; l < level_count; ++l) {
            const auto& cycle = cycles[l];
            const std::size_t n = cycle.size();
            auto& data = levels[l].data;
            // The last sample goes in front and the first two behind, so at can take four
            // neighbours without wrapping.
            data.push_back(static_cast<float>(cycle[n - 1] * gain));
            for (double x : cycle)
                data.push_back(static_cast<float>(x * gain));
            data.push_back(static_cast<float>(cycle[0] * gain));
            data.push_back(static_cast<float>(cycle[1] * gain));
        }
    }

    if (together) {
        const double loudest = peak_of(peaks);
        for (auto& level : levels) {
            const std::size_t block = level.size + 3;
            for (std::size_t f = 0; f < frames; ++f) {
                // The frames already peak at 1, so original peaks of 0.5 and 2 give shares of 0.25
                // and 1 and bring back their relative loudness.
                const double share = loudest > 0.0 ? peaks[f] / loudest : 0.0;
                for (std::size_t i = 0; i < block; ++i) {
                    float& v = level.data[f * block + i];
                    v = static_cast<float>(static_cast<double>(v) * share);
                }
            }
        }
    }
}

float Bank::at(std::size_t level, std::size_t frame, float phase) const {
    const Level& l = levels[level];
    const float x = phase * static_cast<float>(l.size);
    // The 1e18 bound keeps the conversion to an integer defined, and NaN takes index 0. Phase 1
    // gives the last index with t = 1, which lands on the copied first sample.
    std::size_t i = x > 0.0f ? (x < 1e18f ? static_cast<std::size_t>(x) : l.size - 1) : 0;
    i = std::min(i, l.size - 1);
    const float t = x - static_cast<float>(i);
    // Because of the sample copied in front, y[0] is the one before i. The cubic passes through y0
    // at t = 0 and y1 at t = 1.
    const float* y = l.data.data() + i + frame * (l.size + 3);
    const float ym1 = y[0], y0 = y[1], y1 = y[2], y2 = y[3];
    const float c1 = 0.5f * (y1 - ym1);
    const float c2 = ym1 - 2.5f * y0 + 2.0f * y1 - 0.5f * y2;
    const float c3 = 1.5f * (y0 - y1) + 0.5f * (y2 - ym1);
    return ((c3 * t + c2) * t + c1) * t + y0;
}

float Bank::read(const Spot& s, float phase) const {
    const float g = at(s.level_a, s.frame_a, phase);
    if (s.level_mix > 0.0f) {
        const float h = g + (at(s.level_b, s.frame_a, phase) - g) * s.level_mix;
        if (s.frame_mix > 0.0f) {
            const float l = at(s.level_a, s.frame_b, phase);
            const float m = at(s.level_b, s.frame_b, phase);
            return h + s.frame_mix * (l + s.level_mix * (m - l) - h);
        }
        return h;
    }
    if (s.frame_mix > 0.0f)
        return g + s.frame_mix * (at(s.level_a, s.frame_b, phase) - g);
    return g;
}

} // namespace rovivev::modules::kel::wavetables
