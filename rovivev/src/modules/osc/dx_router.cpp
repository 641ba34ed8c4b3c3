/*
 * Mixes six operator signals into six modulation sums and one main sum, as the bit masks of the
 * chosen table row say. tick() does this for one frame, and tick_routes() for a run of frames and
 * only the outputs asked for; both add the feedback after the plain sum and clip last, so a change
 * to one needs the same change in the other. route_inputs() reports the inputs an output reads and
 * must agree with them. set_param() keeps the row and feedback indices in range and refreshes the
 * amount both paths use.
 */
#include "modules/osc/dx_router.hpp"

#include "modules/legacy/conventions.hpp"

#include <algorithm>
#include <bit>

namespace rovivev::modules::osc::dx_router {

namespace {

// Operators count from 1 and bits from 0: in(1, 3) is 0b101.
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

// The order must match the rows of feedback_tables, which fb_table indexes.
enum Table : std::uint8_t { A, B, C, D };

// Routing (feedback In -> Out, 1-based).
constexpr Routing row(int fb_in, int fb_out, std::array<std::uint8_t, 6> mod, std::uint8_t carriers,
                      Table t = A) {
    // A row starting 4, 6 stores 3 and 5, so that tick() can index its spans directly.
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

// An empty mask gives 0, the sum of an output that no operator feeds.
float sum_of(std::uint8_t mask, std::span<const float> in) {
    float s = 0.0f;
    for (int j = 0; j < 6; ++j)
        if (mask & (1u << j))
            s += in[j];
    return s;
}

} // namespace

void DXRouter::prepare_feedback() {
    // Both indices are in range because set_param() caps them. Algorithm 3 with feedback 7 reads
    // table C and gives amount_curve(66).
    feedback_amount_ = amount_curve(feedback_tables[routings[algorithm_].fb_table][feedback_]);
}

void DXRouter::tick(std::span<const float> in, std::span<float> out, const Context&) {
    const Routing& r = routings[algorithm_];
    for (int i = 0; i < 6; ++i)
        out[i] = sum_of(r.mod[i], in);
    // Added before the clip, so that the sum and the feedback are limited together; the main
    // output gets none, as fb_out is at most 5.
    out[r.fb_out] += feedback_amount_ * in[r.fb_in];
    out[6] = sum_of(r.carriers, in);
    for (int i = 0; i < 7; ++i)
        out[i] = legacy::clip(out[i]);
}

KEL_FRAMES_BY_TICK(DXRouter, 6, 7)

std::uint64_t DXRouter::route_inputs(std::size_t out) const {
    // A set bit j means the output reads in[j]. Under algorithm 3, output 5 has no modulator but
    // takes feedback from input 3, so the result is 8.
    const Routing& r = routings[algorithm_];
    if (out >= 6)
        return r.carriers;
    // The fed-back input is read even at no feedback: 0 times what is not a number is not 0.
    return r.mod[out] | (out == r.fb_out ? 1u << r.fb_in : 0u);
}

void DXRouter::tick_routes(std::uint64_t outputs, std::span<const float* const> in,
                           std::span<float* const> out, std::size_t first, std::size_t count) {
    const Routing& r = routings[algorithm_];
    const std::size_t end = first + count;
    // The mask drops bits past the seven outputs, and each turn clears the lowest set bit:
    // 0b1000001 handles outputs 0 and 6. Outputs not asked for are left unwritten.
    for (std::uint64_t left = outputs & 0x7f; left != 0; left &= left - 1) {
        const int o = std::countr_zero(left);
        // The output is zeroed before the inputs are read, so it must not share memory with an
        // input it needs.
        float* to = out[o];
        // Input after input, in the order tick() adds them.
        std::fill(to + first, to + end, 0.0f);
        for (unsigned mask = o < 6 ? r.mod[o] : r.carriers; mask != 0; mask &= mask - 1) {
            const float* from = in[static_cast<std::size_t>(std::countr_zero(mask))];
            for (std::size_t f = first; f < end; ++f)
                to[f] += from[f];
        }
        if (o == r.fb_out) {
            // A local copy, since writes through a float pointer could alias the member and force
            // a reload every frame.
            const float amount = feedback_amount_;
            const float* from = in[r.fb_in];
            for (std::size_t f = first; f < end; ++f)
                to[f] += amount * from[f];
        }
        for (std::size_t f = first; f < end; ++f)
            to[f] = legacy::clip(to[f]);
    }
}

void DXRouter::set_param(std::size_t knob, float value) {
    // Values above the last choice are held to it: 40 selects algorithm 31.
    unsigned v = numeric::sat_round<unsigned>(value);
    if (knob == 0)
        algorithm_ = static_cast<std::uint8_t>(std::min(v, 31u));
    else if (knob == 1)
        feedback_ = static_cast<std::uint8_t>(std::min(v, 7u));
    // Either knob can change the amount, since the algorithm picks the table that feedback_
    // indexes.
    prepare_feedback();
}

} // namespace rovivev::modules::osc::dx_router
