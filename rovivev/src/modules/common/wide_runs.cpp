#include "modules/common/wide_runs.hpp"

#include "modules/common/exp2.hpp"
#include "modules/common/lanes.hpp"
#include "modules/common/sine.hpp"

#include <cstring>
#include <type_traits>

namespace rovivev::modules::common {

namespace {

// Of's function over whole vectors of V from `begin`; where it ends.
// `beyond` gathers the lanes whose value lies past the reach.
template <class V, class Of>
[[gnu::always_inline]] inline std::size_t by(const double* x, double* y, std::size_t begin,
                                              std::size_t n, bool& beyond) {
    constexpr std::size_t count = sizeof(V) / sizeof(double);
    // Named rather than taken from the comparison, whose lane type differs
    // between compilers (a lane of long long to Clang, which then finds no
    // single `any` for it).
    std::conditional_t<sizeof(V) == sizeof(lanes::D4), lanes::L4, lanes::L> past{};
    std::size_t i = begin;
    for (; i + count <= n; i += count) {
        V v;
        std::memcpy(&v, x + i, sizeof v);
        past |= ~(lanes::abs(v) <= Of::reach);
        const V r = Of::reduced(v);
        std::memcpy(y + i, &r, sizeof r);
    }
    beyond |= lanes::any(past);
    return i;
}

struct Sine {
    static constexpr double reach = turns_reach;
    template <class T> [[gnu::always_inline]] static inline T reduced(T u) {
        return sine_of_turns_reduced(u);
    }
    static double full(double u) { return sine_of_turns(u); }
};
struct Cosine {
    static constexpr double reach = turns_reach;
    template <class T> [[gnu::always_inline]] static inline T reduced(T u) {
        return cosine_of_turns_reduced(u);
    }
    static double full(double u) { return cosine_of_turns(u); }
};
struct Exp2 {
    static constexpr double reach = exp2_reach;
    template <class T> [[gnu::always_inline]] static inline T reduced(T x) { return exp2_reduced(x); }
    static double full(double x) { return exp2(x); }
};

template <class Of>
[[gnu::target("avx2")]] std::size_t fours(const double* x, double* y, std::size_t n, bool& beyond) {
    return by<lanes::D4, Of>(x, y, 0, n, beyond);
}

const bool wide = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") != 0;
}();

template <class Of> void run(const double* x, double* y, std::size_t n) {
    bool beyond = false;
    std::size_t i = wide ? fours<Of>(x, y, n, beyond) : 0;
    i = by<lanes::D, Of>(x, y, i, n, beyond);
    for (; i < n; ++i)
        y[i] = Of::full(x[i]);
    if (beyond)
        for (std::size_t j = 0; j < n; ++j)
            y[j] = Of::full(x[j]);
}

} // namespace

void sines_of_turns(const double* u, double* s, std::size_t n) {
    run<Sine>(u, s, n);
}

void cosines_of_turns(const double* u, double* c, std::size_t n) {
    run<Cosine>(u, c, n);
}

void exp2s(const double* x, double* y, std::size_t n) {
    run<Exp2>(x, y, n);
}

} // namespace rovivev::modules::common
