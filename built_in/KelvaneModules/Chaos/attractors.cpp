/*
 * Holds the calibration of the four attractors and turns an attractor index and a Chaos value into
 * the numbers the integrator runs on. Form::of blends the equation parameter straight from end to
 * end, while centre, scale and period come from the two knots on either side of the Chaos value.
 * The table order is the index order used by derivative() and by the Attractor choice in
 * Chaos::spec, so all three have to change together. An index past the end picks the last entry.
 */
#include "Chaos/chaos.hpp"

#include <algorithm>
#include <cmath>

namespace chaos {

namespace {

// Centre, scale and period at Chaos = k/8, k = 0 to 8.
struct Knot {
    double cx, cy, cz, sx, sy, sz, period;
};

struct Attractor {
    const char* name;
    double at_zero; // the attractor parameter at Chaos 0
    double at_one;  // and at Chaos 1
    std::array<double, 3> start;
    std::array<Knot, 9> knots;
};

// The Thomas equations stay the same when x, y and z are rotated or all negated, so one scale
// serves the three axes and the centre is 0.
constexpr Knot thomas(double s, double period) {
    return {0, 0, 0, s, s, s, period};
}

constexpr Attractor attractors[attractor_count] = {
    {"Lorenz",
     25,
     55,
     {-11.004952, -18.12419, 29.911499},
     {{{0, 0, 21.454, 16.526, 21.58, 18.334, 0.8086},
       {0, 0, 25.008, 17.994, 24.132, 20.849, 0.7391},
       {0, 0, 28.668, 19.453, 26.799, 23.458, 0.6821},
       {0, 0, 32.457, 20.711, 29.147, 25.469, 0.6372},
       {0, 0, 35.811, 21.869, 31.353, 27.897, 0.6016},
       {0, 0, 39.32, 23.049, 33.73, 30.301, 0.5713},
       {0, 0, 43.063, 24.101, 35.786, 32.268, 0.5454},
       {0, 0, 46.684, 25.349, 38.494, 34.736, 0.5226},
       {0, 0, 50.152, 26.143, 40.176, 36.803, 0.5041}}}},
    {"R\xc3\xb6ssler",
     9.1,
     11.2,
     {2.215996, -4.30225, 0.023734},
     {{{1.608, -2.311, 25.78, 15.972, 14.692, 25.772, 5.8434},
       {1.633, -2.374, 26.846, 16.392, 15.097, 26.838, 5.8571},
       {1.659, -2.437, 28.012, 16.813, 15.501, 28.004, 5.8423},
       {1.688, -2.503, 29.518, 17.256, 15.923, 29.51, 5.8106},
       {1.71, -2.565, 30.494, 17.672, 16.327, 30.486, 5.8502},
       {1.737, -2.63, 31.962, 18.106, 16.743, 31.954, 5.8298},
       {1.752, -2.691, 32.79, 18.499, 17.129, 32.783, 5.8628},
       {1.782, -2.756, 34.275, 18.938, 17.549, 34.268, 5.7582},
       {1.817, -2.819, 36.044, 19.37, 17.953, 36.037, 5.7023}}}},
    {"Thomas",
     0.071,
     0.032,
     {2.590045, -0.104163, 0.531438},
     {{thomas(8.72, 10.8128), thomas(9.391, 10.281), thomas(9.978, 10.1989),
       thomas(10.429, 10.2389), thomas(11.505, 10.0604), thomas(11.839, 10.2389),
       thomas(13.362, 10.1283), thomas(14.389, 10.0234), thomas(15.674, 9.8977)}}},
    {"Chen",
     20.5,
     25.5,
     {-0.904186, -1.395732, 9.891788},
     {{{0, 0, 5.797, 9.23, 9.537, 5.557, 0.994},
       {0, 0, 7.417, 10.575, 11.015, 6.594, 0.8408},
       {0, 0, 8.865, 11.598, 12.158, 7.381, 0.7437},
       {0, 0, 10.525, 12.897, 13.625, 8.33, 0.6821},
       {0, 0, 11.93, 14.268, 15.21, 9.962, 0.6397},
       {0, 0, 13.643, 15.549, 16.716, 10.938, 0.6321},
       {0, 0, 14.962, 16.574, 17.947, 12.257, 0.5776},
       {0, 0, 16.485, 17.758, 19.387, 13.851, 0.5135},
       {0, 0, 18.323, 18.504, 20.305, 14.091, 0.4093}}}},
};

// Exact at f = 0; at f = 1 the sum can miss b by a rounding error. b may lie below a, as for the
// Thomas parameter, which falls from 0.071 to 0.032.
double between(double a, double b, double f) {
    return a + f * (b - a);
}

} // namespace

const char* attractor_name(std::uint32_t attractor) {
    return attractors[std::min(attractor, attractor_count - 1)].name;
}

std::array<double, 3> start_point(std::uint32_t attractor) {
    return attractors[std::min(attractor, attractor_count - 1)].start;
}

Form Form::of(std::uint32_t attractor, double chaos) {
    const Attractor& a = attractors[std::min(attractor, attractor_count - 1)];
    // NaN would pass through clamp, and casting it to an index below is undefined, so it counts as
    // 0.
    const double c = std::isnan(chaos) ? 0.0 : std::clamp(chaos, 0.0, 1.0);
    const double s = 8 * c;
    // Capped at 7 so that k + 1 stays inside the nine knots. Chaos 0.5 gives s = 4, k = 4, f = 0,
    // the fifth knot itself; Chaos 1 gives s = 8, k = 7, f = 1, the far end of the last pair.
    const auto k = static_cast<std::size_t>(std::min(std::floor(s), 7.0));
    const double f = s - static_cast<double>(k);
    const Knot& lo = a.knots[k];
    const Knot& hi = a.knots[k + 1];
    Form form;
    form.parameter = between(a.at_zero, a.at_one, c);
    form.cx = between(lo.cx, hi.cx, f);
    form.cy = between(lo.cy, hi.cy, f);
    form.cz = between(lo.cz, hi.cz, f);
    form.sx = between(lo.sx, hi.sx, f);
    form.sy = between(lo.sy, hi.sy, f);
    form.sz = between(lo.sz, hi.sz, f);
    form.period = between(lo.period, hi.period, f);
    return form;
}

} // namespace chaos
