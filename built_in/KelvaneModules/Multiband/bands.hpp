#pragma once

// The Multiband's crossover network for one channel: fourth-order splits made
// of two Butterworth state-variable sections each, with all-pass sections that
// give every band the phase shifts of the crossovers above it, so that the
// bands add up to an all-pass copy of the input.

#include "Multiband/shared.hpp"

#include <array>
#include <cstddef>

namespace multiband {

struct Coefs {
    float a1 = 0, a2 = 0, a3 = 0;

    // A Butterworth section at f Hz (held below 0.49 of the rate).
    static Coefs at(float f, float rate);
};

using CrossoverCoefs = std::array<Coefs, max_crossovers>;

class Bands {
public:
    // One sample of x through the first `count` bands; the others give 0.
    std::array<float, max_bands> tick(const CrossoverCoefs& coefs, std::size_t count, bool all_pass,
                                      float x);
    void clear() { *this = Bands(); }

private:
    struct Section {
        float ic1 = 0, ic2 = 0;
        // Gives the low-pass and band-pass outputs.
        std::pair<float, float> run(const Coefs& c, float x);
    };
    struct Split {
        Section first, low, high;
    };
    std::array<Split, max_crossovers> splits_{};
    // all_pass_[b][c]: band b's compensation for crossover c.
    std::array<std::array<Section, max_crossovers>, max_bands> all_pass_{};
};

} // namespace multiband
