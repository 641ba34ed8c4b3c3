#pragma once

// Sample-rate changes by exactly 2 with one 63-tap half-band low-pass filter:
// centre tap 0.5, zero taps at even distances, and 16 stored odd taps.

#include <array>
#include <cstddef>
#include <span>
#include <vector>

namespace rovivev::resample {

// The odd taps, for distances 1, 3, ... 31 from the centre; they sum to 0.25.
std::array<float, 16> taps();

// Doubles the rate: two output samples per input sample.
struct Interpolator {
    std::array<float, 64> history{}; // each of the last 32 inputs stored twice
    std::array<float, 16> taps = resample::taps();
    std::size_t pos = 0;

    // Runs for min(out.size() / 2, in.size()) input samples. Allocates nothing.
    void process(std::span<const float> in, std::span<float> out);
};

// Halves the rate: one output sample per two input samples.
struct Decimator {
    std::array<float, 16> taps = resample::taps();
    std::array<float, 126> history{}; // each of the last 63 inputs stored twice
    std::size_t pos = 0;

    // Runs for min(in.size() / 2, out.size()) output samples. Allocates nothing.
    void process(std::span<const float> in, std::span<float> out);
};

// Interleaved samples at half the rate, the filter centred on every even frame
// (no delay); frames outside the input count as 0. Channels 0 counts as 1.
std::vector<float> halve(std::span<const float> samples, std::size_t channels);

} // namespace rovivev::resample
