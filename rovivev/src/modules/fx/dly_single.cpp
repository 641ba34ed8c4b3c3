/*
 * Writes the clipped input into a delay line once per tick and reads one or two taps from that
 * same line. DlySingleA reads through whole_tap, while the other two pass their knob, modulation
 * depth and modulation input to modulated_tap. The range selects the step from seven_ranges that
 * goes with the knob.
 */
#include "modules/fx/dly_single.hpp"

#include "modules/legacy/conventions.hpp"
#include "modules/legacy/make_nothrow.hpp"

namespace rovivev::modules::fx::dly_single {

using legacy::clip;

// The sum is formed in knob steps and limited before tap_time turns it into a time. With t = 100,
// depth = 64 and mod = 0.25 it is 164 and becomes 127, so strong modulation sticks at the end of
// the range.
float modulated_tap(const DelayLine& line, float t, float depth, float mod, float step, bool synced,
                    const Context& ctx) {
    const float knob = numeric::clamp(t + 4.0f * depth * mod, 0.0f, 127.0f);
    const double time = tap_time(knob, step, synced, ctx.tempo);
    return q16(line.read_cubic(fractional_delay(time, ctx.rate)));
}

module::Box DlySingleA::create(const Context&) {
    return legacy::make_with_line<DlySingleA>(line_size);
}

void DlySingleA::set_param(std::size_t knob, float value) {
    if (knob == 0)
        time_ = value;
}

void DlySingleA::set_mode(std::size_t mode, std::uint8_t value) {
    if (mode == 0)
        range_ = range_index(value, seven_ranges.size());
}

void DlySingleA::tick(std::span<const float> in, std::span<float> out, const Context& ctx) {
    // The write comes first so that the tap is read from a line that already holds this tick's
    // sample.
    line_.write(clip(in[0]));
    out[0] = whole_tap(line_, time_, seven_ranges[range_], false, ctx);
}

KEL_FRAMES_BY_TICK(DlySingleA, 1, 1)

module::Box DlySingleB::create(const Context&) {
    return legacy::make_with_line<DlySingleB>(line_size);
}

void DlySingleB::set_param(std::size_t knob, float value) {
    if (knob == 0)
        time_ = value;
    else if (knob == 1)
        time_mod_ = value;
}

void DlySingleB::set_mode(std::size_t mode, std::uint8_t value) {
    if (mode == 0)
        range_ = range_index(value, seven_ranges.size());
}

void DlySingleB::tick(std::span<const float> in, std::span<float> out, const Context& ctx) {
    line_.write(clip(in[0]));
    out[0] = modulated_tap(line_, time_, time_mod_, in[1], seven_ranges[range_], false, ctx);
}

KEL_FRAMES_BY_TICK(DlySingleB, 2, 1)

void DlySingleB::knob_moves(std::span<const float> in, const Context&, module::KnobReport report) {
    // Gives the movement before the clamp in modulated_tap: with time_mod_ at 64 and an input of
    // 0.25 it is 64, even where the tap can move less.
    report(0, 1, 4.0f * time_mod_ * in[1]);
}

module::Box DelayDual::create(const Context&) {
    return legacy::make_with_line<DelayDual>(line_size);
}

void DelayDual::set_param(std::size_t knob, float value) {
    switch (knob) {
    case 0:
        time1_ = value;
        break;
    case 1:
        time1_mod_ = value;
        break;
    case 2:
        time2_ = value;
        break;
    case 3:
        time2_mod_ = value;
        break;
    default:
        break;
    }
}

void DelayDual::set_mode(std::size_t mode, std::uint8_t value) {
    if (mode == 0)
        range_ = range_index(value, seven_ranges.size());
}

void DelayDual::tick(std::span<const float> in, std::span<float> out, const Context& ctx) {
    line_.write(clip(in[0]));
    const float step = seven_ranges[range_];
    out[0] = modulated_tap(line_, time1_, time1_mod_, in[1], step, false, ctx);
    out[1] = modulated_tap(line_, time2_, time2_mod_, in[2], step, false, ctx);
}

KEL_FRAMES_BY_TICK(DelayDual, 3, 2)

void DelayDual::knob_moves(std::span<const float> in, const Context&, module::KnobReport report) {
    // The time knobs are 0 and 2 because each is followed by its modulation knob, while the
    // modulation inputs are 1 and 2.
    report(0, 1, 4.0f * time1_mod_ * in[1]);
    report(2, 2, 4.0f * time2_mod_ * in[2]);
}

} // namespace rovivev::modules::fx::dly_single
