/*
 * Doubles and halves sample rates with one symmetric half-band low-pass: centre weight 0.5, zero
 * at the other even distances, 16 weights for the odd distances 1 to 31. The two process methods
 * handle streams and carry history and pos from call to call, while halve takes a complete
 * interleaved recording. The weights of one side sum to 0.25, so a constant signal keeps its
 * level: 0.5 + 2 * 0.25 = 1.
 */
#include "rovivev/resample.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace rovivev::resample {

namespace {

// The modified Bessel function of the first kind, order 0, as its series.
double bessel_i0(double x) {
    double term = 1.0, sum = 1.0;
    for (int k = 1;; ++k) {
        double r = x / (2.0 * k);
        term *= r * r;
        sum += term;
        // Terms are products of squares, never negative, so a tiny one ends the sum; x = 0 stops
        // at once with 1.
        if (term <= sum * 1e-12)
            return sum;
    }
}

std::array<float, 16> compute_taps() {
    constexpr double beta = 8.0;
    std::array<double, 16> h{};
    double total = 0.0;
    for (int i = 0; i < 16; ++i) {
        double a = 2.0 * i + 1.0;
        double r = a / 31.0;
        // Kaiser window. At i = 15 the ratio r is 1, and fmax keeps rounding from putting a
        // negative number under the root.
        double w = bessel_i0(beta * std::sqrt(std::fmax(1.0 - r * r, 0.0))) / bessel_i0(beta);
        h[i] = std::sin(a * std::numbers::pi / 2.0) / (a * std::numbers::pi) * w;
        total += h[i];
    }
    std::array<float, 16> out{};
    for (int i = 0; i < 16; ++i)
        out[i] = static_cast<float>(h[i] * 0.5 / (2.0 * total));
    return out;
}

} // namespace

std::array<float, 16> taps() {
    static const std::array<float, 16> t = compute_taps();
    return t;
}

void Interpolator::process(std::span<const float> in, std::span<float> out) {
    std::size_t n = std::min(out.size() / 2, in.size());
    for (std::size_t s = 0; s < n; ++s) {
        history[pos] = in[s];
        // Storing each input twice, 32 apart, keeps the last 32 contiguous from any pos; history
        // needs 64 entries.
        history[pos + 32] = in[s];
        pos = (pos + 1) % 32;
        const float* w = history.data() + pos; // the last 32 inputs, oldest first
        float odd = 0.0f;
        for (std::size_t j = 0; j < 16; ++j)
            odd += taps[j] * (w[15 - j] + w[16 + j]);
        out[2 * s] = w[15];
        // This output lies midway between w[15] and w[16]. It is doubled because the weights of
        // both sides sum to only 0.5.
        out[2 * s + 1] = 2.0f * odd;
    }
}

void Decimator::process(std::span<const float> in, std::span<float> out) {
    std::size_t n = std::min(in.size() / 2, out.size());
    for (std::size_t s = 0; s < n; ++s) {
        for (std::size_t k = 0; k < 2; ++k) {
            history[pos] = in[2 * s + k];
            history[pos + 63] = in[2 * s + k];
            pos = (pos + 1) % 63;
        }
        const float* w = history.data() + pos; // the last 63 inputs, oldest first
        float y = 0.5f * w[31];
        for (std::size_t j = 0; j < 16; ++j)
            y += taps[j] * (w[31 - (2 * j + 1)] + w[31 + (2 * j + 1)]);
        out[s] = y;
    }
}

std::vector<float> halve(std::span<const float> samples, std::size_t channels) {
    const std::size_t ch = channels == 0 ? 1 : channels;
    const std::size_t frames = samples.size() / ch;
    // Rounds up: 5 frames give 3, centred on frames 0, 2 and 4.
    const std::size_t m = frames - frames / 2;
    const std::array<float, 16> t = taps();
    std::vector<float> out(m * ch, 0.0f);
    auto at = [&](std::ptrdiff_t frame, std::size_t c) -> float {
        // Frames outside the recording count as silence.
        if (frame < 0 || frame >= static_cast<std::ptrdiff_t>(frames))
            return 0.0f;
        return samples[static_cast<std::size_t>(frame) * ch + c];
    };
    for (std::size_t k = 0; k < m; ++k)
        for (std::size_t c = 0; c < ch; ++c) {
            std::ptrdiff_t centre = static_cast<std::ptrdiff_t>(2 * k);
            float y = 0.5f * at(centre, c);
            for (std::ptrdiff_t j = 0; j < 16; ++j)
                y += t[j] * (at(centre - (2 * j + 1), c) + at(centre + (2 * j + 1), c));
            out[k * ch + c] = y;
        }
    return out;
}

} // namespace rovivev::resample
