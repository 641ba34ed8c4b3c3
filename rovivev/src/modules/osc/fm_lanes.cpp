/*
 * Works out frequencies and sines in whole vectors, with one template per pass compiled for two
 * widths. frequencies() and sines() give the leading frames to the four-wide version when the
 * processor allows it and the rest to the two-wide one. No pass stops at a value beyond reach: it
 * notes it in a mask and still writes a result, so on false the caller must discard the array.
 */
#include "modules/osc/fm_lanes.hpp"

#include "modules/common/exp2.hpp"
#include "modules/common/lanes.hpp"
#include "modules/common/sine.hpp"

#include <cstring>
#include <utility>

namespace rovivev::modules::osc::fm_operator {

// Twelve semitones make an octave, so pitch_in = 0.046875 alone gives 1. frequencies_by() has to
// keep the same arithmetic for the bits to agree.
double octaves(float pitch_in, float pitch, bool kbt) {
    return (256.0 * pitch_in + (kbt ? 256.0 * pitch : 0.0)) * (1.0 / 12.0);
}

namespace {

template <class V> constexpr std::size_t count_of = sizeof(V) / sizeof(double);

// The floats from v as the doubles of one vector.
template <class V> V widen(const float* v) {
    return [&]<std::size_t... K>(std::index_sequence<K...>) {
        return V{static_cast<double>(v[K])...};
    }
    (std::make_index_sequence<count_of<V>>{});
}

// The passes for one vector width; whole vectors only, the rest left.
template <class V>
[[gnu::always_inline]] inline bool frequencies_by(const float* pitch_in, const float* pitches,
                                                   double base, bool kbt, double* f,
                                                   std::size_t count) {
    using Mask = decltype(V{} < V{});
    Mask beyond{};
    // Frames that don't fill a last vector stay unwritten, hence the even counts.
    for (std::size_t i = 0; i + count_of<V> <= count; i += count_of<V>) {
        const V x =
            (256.0 * widen<V>(pitch_in + i) + (kbt ? 256.0 * widen<V>(pitches + i) : V{})) *
            (1.0 / 12.0);
        // Negating <= rather than testing > also catches NaN.
        beyond |= ~(lanes::abs(x) <= common::exp2_reach);
        const V fr = base * common::exp2_reduced(x);
        std::memcpy(f + i, &fr, sizeof fr);
    }
    return !lanes::any(beyond);
}

template <class V>
[[gnu::always_inline]] inline bool sines_by(const double* turns, double* s, std::size_t count) {
    using Mask = decltype(V{} < V{});
    Mask beyond{};
    for (std::size_t i = 0; i + count_of<V> <= count; i += count_of<V>) {
        V u;
        std::memcpy(&u, turns + i, sizeof u);
        beyond |= ~(lanes::abs(u) <= common::turns_reach);
        const V sine = common::sine_of_turns_reduced(u);
        std::memcpy(s + i, &sine, sizeof sine);
    }
    return !lanes::any(beyond);
}

// Compiled with AVX2 instructions, so it may run only when wide is true.
[[gnu::target("avx2")]] bool frequencies_wide(const float* pitch_in, const float* pitches,
                                              double base, bool kbt, double* f,
                                              std::size_t count) {
    return frequencies_by<lanes::D4>(pitch_in, pitches, base, kbt, f, count);
}

[[gnu::target("avx2")]] bool sines_wide(const double* turns, double* s, std::size_t count) {
    return sines_by<lanes::D4>(turns, s, count);
}

const bool wide = [] {
    // Comes first because this runs during static initialisation, possibly before the processor
    // data is set up.
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") != 0;
}();

} // namespace

bool frequencies(const float* pitch_in, const float* pitches, double base, bool kbt, double* f,
                 std::size_t count) {
    // Four at a time where it can, then the last pair.
    const std::size_t fours = wide ? count / 4 * 4 : 0;
    // With count = 10 this does 8 frames and the next statement the last 2. The &= there runs the
    // tail even when within is already false.
    bool within = fours == 0 || frequencies_wide(pitch_in, pitches, base, kbt, f, fours);
    within &= frequencies_by<lanes::D>(pitch_in + fours, pitches + fours, base, kbt, f + fours,
                                       count - fours);
    return within;
}

bool sines(const double* turns, double* s, std::size_t count) {
    const std::size_t fours = wide ? count / 4 * 4 : 0;
    bool within = fours == 0 || sines_wide(turns, s, fours);
    within &= sines_by<lanes::D>(turns + fours, s + fours, count - fours);
    return within;
}

} // namespace rovivev::modules::osc::fm_operator
