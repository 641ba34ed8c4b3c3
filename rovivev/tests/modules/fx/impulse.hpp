#pragma once

// Small helpers for the legacy effect tests: impulse responses through the
// module harness.

#include "support/module_harness.hpp"

#include <cmath>
#include <cstddef>
#include <vector>

namespace rovivev::testkit {

// Feeds `amp` into input `in` for one sample, then 0, and returns `n` samples
// of output `out`, the impulse's own sample first.
inline std::vector<float> impulse_response(ModuleHarness& h, std::size_t in, float amp,
                                           std::size_t out, std::size_t n) {
    std::vector<float> r;
    r.reserve(n);
    h.input(in, amp);
    h.tick();
    r.push_back(h.out(out));
    h.input(in, 0.0f);
    for (std::size_t s = 1; s < n; ++s) {
        h.tick();
        r.push_back(h.out(out));
    }
    return r;
}

// The places and values of the samples of `r` that are not 0.
struct Tap {
    std::size_t at;
    float value;
};
inline std::vector<Tap> taps(const std::vector<float>& r, float floor = 0.0f) {
    std::vector<Tap> t;
    for (std::size_t i = 0; i < r.size(); ++i)
        if (std::fabs(r[i]) > floor)
            t.push_back({i, r[i]});
    return t;
}

} // namespace rovivev::testkit
