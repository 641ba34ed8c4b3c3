#pragma once

// Voices side by side: one value per voice in the compiler's generic vectors,
// which it lowers to SSE2 on the baseline target (and to wider registers only
// where a build asks for them). Each operation on a vector is the same IEEE
// operation on every lane, so a kind's step run on lanes gives, lane by lane,
// the bits of the same expression run on one float, as long as it is written in
// the same order. Library functions have no vector form with the same bits;
// they run lane by lane through each().

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <utility>

#if defined(__SSE__)
#include <xmmintrin.h>
#endif

namespace rovivev::modules::lanes {

inline constexpr std::size_t width = 4;

using F = float __attribute__((vector_size(sizeof(float) * width)));
using I = std::int32_t __attribute__((vector_size(sizeof(std::int32_t) * width)));

// Two doubles side by side, as many as an SSE2 register holds, with their
// comparisons' masks: for runs of frames in double precision.
using D = double __attribute__((vector_size(16)));
using L = std::int64_t __attribute__((vector_size(16)));
using U = std::uint64_t __attribute__((vector_size(16)));
// Four doubles, for code built for AVX and chosen at run time where the
// processor has it (elsewhere they would go as pairs of SSE2 registers).
using D4 = double __attribute__((vector_size(32)));
using L4 = std::int64_t __attribute__((vector_size(32)));
using U4 = std::uint64_t __attribute__((vector_size(32)));

// The vector of fn(0), fn(1) ... in lane order, built in registers.
template <class V, class Fn> V make(Fn&& fn) {
    return [&]<std::size_t... L>(std::index_sequence<L...>) {
        return V{fn(L)...};
    }
    (std::make_index_sequence<width>{});
}

inline F splat(float x) {
    return make<F>([x](std::size_t) { return x; });
}
inline I splat(std::int32_t x) {
    return make<I>([x](std::size_t) { return x; });
}

// a where the mask lane is set (all ones), else b.
inline F select(I mask, F a, F b) {
    return std::bit_cast<F>((std::bit_cast<I>(a) & mask) | (std::bit_cast<I>(b) & ~mask));
}
inline I select(I mask, I a, I b) {
    return (a & mask) | (b & ~mask);
}

inline D select(L mask, D a, D b) {
    return std::bit_cast<D>((std::bit_cast<L>(a) & mask) | (std::bit_cast<L>(b) & ~mask));
}

[[gnu::always_inline]] inline D4 select(L4 mask, D4 a, D4 b) {
    return std::bit_cast<D4>((std::bit_cast<L4>(a) & mask) | (std::bit_cast<L4>(b) & ~mask));
}

inline D abs(D x) {
    return std::bit_cast<D>(std::bit_cast<U>(x) & (U{} + 0x7fffffffffffffff));
}
[[gnu::always_inline]] inline D4 abs(D4 x) {
    return std::bit_cast<D4>(std::bit_cast<U4>(x) & (U4{} + 0x7fffffffffffffff));
}
inline bool any(L mask) {
    return (mask[0] | mask[1]) != 0;
}
[[gnu::always_inline]] inline bool any(L4 mask) {
    return (mask[0] | mask[1] | mask[2] | mask[3]) != 0;
}

inline F abs(F x) {
    return std::bit_cast<F>(std::bit_cast<I>(x) & splat(0x7fffffff));
}

// a > b ? a : b and a < b ? a : b, lane by lane: b where either is NaN, and
// where they are equal. One instruction each on SSE, which the compiler does
// not find in the comparison and select.
inline F max(F a, F b) {
#if defined(__SSE__)
    return _mm_max_ps(a, b);
#else
    return select(a > b, a, b);
#endif
}
inline F min(F a, F b) {
#if defined(__SSE__)
    return _mm_min_ps(a, b);
#else
    return select(a < b, a, b);
#endif
}

// A mask's lanes are all ones or all zeros: its 64-bit pairs tell it all.
using Pairs = std::array<std::uint64_t, width / 2>;
inline bool any(I mask) {
    const auto pairs = std::bit_cast<Pairs>(mask);
    std::uint64_t v = 0;
    for (std::uint64_t p : pairs)
        v |= p;
    return v != 0;
}
inline bool all(I mask) {
    const auto pairs = std::bit_cast<Pairs>(mask);
    std::uint64_t v = ~std::uint64_t{0};
    for (std::uint64_t p : pairs)
        v &= p;
    return v == ~std::uint64_t{0};
}

// fn(m[l]) for every lane.
template <class T, class Fn> auto each_of(const std::array<T*, width>& m, Fn&& fn) {
    std::array<decltype(fn(m[0])), width> r{};
    for (std::size_t l = 0; l < width; ++l)
        r[l] = fn(m[l]);
    return r;
}

// One step's frames for up to `width` voices. Lane v's input j at frame f is
// in[v][j x stride + f], its output j at out[v][j x stride + f]. A step run for
// fewer voices repeats the first voice in the lanes beyond `count`: those lanes
// compute the first voice's values again and write the same bits to the same
// places, so nothing needs to tell them apart but the library calls, which
// each() makes only for the voices there are.
struct Block {
    std::size_t count = 0;      // voices, 1 .. width
    std::size_t frames = 0;     // frames in the block
    std::size_t stride = 0;     // from one input's frames to the next's
    std::size_t out_stride = 0; // the same for the outputs
    std::array<const float*, width> in{};
    std::array<float*, width> out{};

    F input(std::size_t j, std::size_t f) const {
        const std::size_t at = j * stride + f;
        return make<F>([&](std::size_t l) { return in[l][at]; });
    }
    void output(std::size_t j, std::size_t f, F v) const {
        const std::size_t at = j * out_stride + f;
        for (std::size_t l = 0; l < width; ++l)
            out[l][at] = v[l];
    }

    // fn(lane) for the lanes of real voices; the others repeat lane 0. Built
    // in registers: a vector written lane by lane through memory would stall
    // the load that follows.
    template <class Fn> F each(Fn fn) const {
        const float first = fn(std::size_t{0});
        return make<F>([&](std::size_t l) { return l != 0 && l < count ? fn(l) : first; });
    }
};

} // namespace rovivev::modules::lanes
