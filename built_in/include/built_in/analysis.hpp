#pragma once

// What the modules with a spectrum on their screen share: the ring of the last
// 8192 samples, which the audio thread writes and the screen reads without a
// lock, and the 8192-point transform of that block under a Hann window.

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace built_in {

inline constexpr std::size_t analysis_size = 8192;
inline constexpr std::size_t analysis_bins = analysis_size / 2;

// Written by one thread, read by others: every cell a relaxed atomic. A reader
// may see samples of two neighbouring moments, which a spectrum can bear.
struct SampleRing {
    std::array<std::atomic<float>, analysis_size> samples{};
    std::atomic<std::uint64_t> written{0};

    void push(float sample) noexcept {
        const std::uint64_t n = written.load(std::memory_order_relaxed);
        samples[n % analysis_size].store(sample, std::memory_order_relaxed);
        written.store(n + 1, std::memory_order_relaxed);
    }
};

// A radix-2 transform of 8192 points with its window and twiddle tables, all
// made once; an analysis allocates nothing.
class Fft {
public:
    Fft();

    // The ring's last 8192 samples, oldest first, times the window; `written`
    // is read once.
    void load(const SampleRing& ring);
    // In place, forward, decimation in time.
    void transform();
    // Bin k (below 4096) in dB where a sine of amplitude 5 centred on the bin
    // reads 0; 1e-9 is added before the logarithm, so silence reads -180.
    float bin_db(std::size_t k) const;

    float window_sum() const { return window_sum_; }
    std::vector<float> re;
    std::vector<float> im;

private:
    std::vector<float> window_;
    std::vector<float> cos_;
    std::vector<float> sin_;
    float window_sum_ = 0;
};

} // namespace built_in
