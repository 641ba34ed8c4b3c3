#include "modules/osc/dx_router.hpp"

#include "modules/legacy/conventions.hpp"

#include <algorithm>

namespace rovivev::modules::osc::dx_router {

namespace {

constexpr std::uint8_t in(int n) {
    return static_cast<std::uint8_t>(1u << (n - 1));
}
constexpr std::uint8_t in(int a, int b) {
    return in(a) | in(b);
}
constexpr std::uint8_t in(int a, int b, int c) {
    return in(a) | in(b) | in(c);
}
constexpr std::uint8_t none = 0;
constexpr std::uint8_t first(int n) { // In1 .. In(n)
    return static_cast<std::uint8_t>((1u << n) - 1u);
}

enum Table : std::uint8_t { A, B, C, D };

// Routing (feedback In -> Out, 1-based).
constexpr Routing row(int fb_in, int fb_out, std::array<std::uint8_t, 6> mod, std::uint8_t carriers,
                      Table t = A) {
    return {static_cast<std::uint8_t>(fb_in - 1), static_cast<std::uint8_t>(fb_out - 1), mod,
            carriers, t};
}

// Feedback amounts on the 0..127 scale of the amount curve.
constexpr std::uint8_t feedback_tables[4][8] = {
    {0, 13, 27, 38, 48, 58, 72, 89},
    {0, 14, 22, 29, 35, 44, 53, 58},
    {0, 22, 30, 37, 43, 52, 58, 66},
    {0, 13, 27, 38, 48, 58, 77, 94},
};

} // namespace

// Out1 .. Out6 masks, then the carriers of Main.
const std::array<Routing, 32> routings = {
    row(6, 6, {in(2), none, in(4), in(5), in(6), none}, in(1, 3)),            // 0
    row(2, 2, {in(2), none, in(4), in(5), in(6), none}, in(1, 3)),            // 1
    row(6, 6, {in(2), in(3), none, in(5), in(6), none}, in(1, 4)),            // 2
    row(4, 6, {in(2), in(3), none, in(5), in(6), none}, in(1, 4), C),         // 3
    row(6, 6, {in(2), none, in(4), none, in(6), none}, in(1, 3, 5)),          // 4
    row(5, 6, {in(2), none, in(4), none, in(6), none}, in(1, 3, 5), B),       // 5
    row(6, 6, {in(2), none, in(4, 5), none, in(6), none}, in(1, 3)),          // 6
    row(4, 4, {in(2), none, in(4, 5), none, in(6), none}, in(1, 3)),          // 7
    row(2, 2, {in(2), none, in(4, 5), none, in(6), none}, in(1, 3)),          // 8
    row(3, 3, {in(2), in(3), none, in(5, 6), none, none}, in(1, 4)),          // 9
    row(6, 6, {in(2), in(3), none, in(5, 6), none, none}, in(1, 4)),          // 10
    row(2, 2, {in(2), none, in(4, 5, 6), none, none, none}, in(1, 3)),        // 11
    row(6, 6, {in(2), none, in(4, 5, 6), none, none, none}, in(1, 3)),        // 12
    row(6, 6, {in(2), none, in(4), in(5, 6), none, none}, in(1, 3)),          // 13
    row(2, 2, {in(2), none, in(4), in(5, 6), none, none}, in(1, 3)),          // 14
    row(6, 6, {in(2, 3, 5), none, in(4), none, in(6), none}, in(1)),          // 15
    row(2, 2, {in(2, 3, 5), none, in(4), none, in(6), none}, in(1)),          // 16
    row(3, 3, {in(2, 3, 4), none, none, in(5), in(6), none}, in(1), D),       // 17
    row(6, 6, {in(2), in(3), none, in(6), in(6), none}, in(1, 4, 5)),         // 18
    row(3, 3, {in(3), in(3), none, in(5, 6), none, none}, in(1, 2, 4)),       // 19
    row(3, 3, {in(3), in(3), none, in(6), in(6), none}, in(1, 2) | in(4, 5)), // 20
    row(6, 6, {in(2), none, in(6), in(6), in(6), none}, in(1, 3) | in(4, 5)), // 21
    row(6, 6, {none, in(3), none, in(6), in(6), none}, in(1, 2) | in(4, 5)),  // 22
    row(6, 6, {none, none, in(6), in(6), in(6), none}, first(5)),             // 23
    row(6, 6, {none, none, none, in(6), in(6), none}, first(5)),              // 24
    row(6, 6, {none, in(3), none, in(5, 6), none, none}, in(1, 2, 4)),        // 25
    row(3, 3, {none, in(3), none, in(5, 6), none, none}, in(1, 2, 4)),        // 26
    row(5, 5, {in(2), none, in(4), in(5), none, none}, in(1, 3, 6)),          // 27
    row(6, 6, {none, none, in(4), none, in(6), none}, in(1, 2) | in(3, 5)),   // 28
    row(5, 5, {none, none, in(4), in(5), none, none}, in(1, 2) | in(3, 6)),   // 29
    row(6, 6, {none, none, none, none, in(6), none}, first(5)),               // 30
    row(6, 6, {none, none, none, none, none, none}, first(6), B),             // 31
};

namespace {

float sum_of(std::uint8_t mask, std::span<const float> in) {
    float s = 0.0f;
    for (int j = 0; j < 6; ++j)
        if (mask & (1u << j))
            s += in[j];
    return s;
}

} // namespace

void DXRouter::tick(std::span<const float> in, std::span<float> out, const Context&) {
    const Routing& r = routings[algorithm_];
    for (int i = 0; i < 6; ++i)
        out[i] = sum_of(r.mod[i], in);
    float amount = feedback_tables[r.fb_table][feedback_];
    out[r.fb_out] += amount_curve(amount) * in[r.fb_in];
    out[6] = sum_of(r.carriers, in);
    for (int i = 0; i < 7; ++i)
        out[i] = legacy::clip(out[i]);
}

KEL_FRAMES_BY_TICK(DXRouter, 6, 7)

void DXRouter::set_param(std::size_t knob, float value) {
    unsigned v = numeric::sat_round<unsigned>(value);
    if (knob == 0)
        algorithm_ = static_cast<std::uint8_t>(std::min(v, 31u));
    else if (knob == 1)
        feedback_ = static_cast<std::uint8_t>(std::min(v, 7u));
}

} // namespace rovivev::modules::osc::dx_router
