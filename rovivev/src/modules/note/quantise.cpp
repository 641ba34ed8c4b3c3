/*
 * Scales a pitch input by a range knob and, except in NoteScaler, snaps it to a grid: chosen keys,
 * even steps or the intervals of whole-number ratios. One semitone is 1/256 in floats, or 32768 in
 * the fixed-point code. set_param prepares the range and grid that tick reads, and the results are
 * clamped.
 */
#include "modules/note/quantise.hpp"

#include "modules/common/level_law.hpp"

#include <cmath>

namespace rovivev::modules::note {

using common::legacy_clamp;

namespace {

// A knob value rounded, clamped to 0..127 and made whole.
std::int64_t whole_knob(float value) {
    return static_cast<std::int64_t>(numeric::clamp(std::round(value), 0.0f, 127.0f));
}

} // namespace

namespace key_quant {

void KeyQuant::set_param(std::size_t knob, float value) {
    if (knob == 0) {
        // Knob 127 is taken as nearly full range, not 127/128.
        range_ = value >= 127.0f ? 0.9999999f : value / 128.0f;
    } else if (knob == 1) {
        capture_ = value >= 0.5f;
    } else if (knob < 14) {
        on_[knob - 2] = value >= 0.5f;
        // The list is rebuilt from the start, so its first count_ entries are the enabled keys in
        // rising order, which capture mode relies on.
        count_ = 0;
        for (std::size_t k = 0; k < 12; ++k)
            if (on_[k])
                allowed_[count_++] = static_cast<float>(k);
    }
}

void KeyQuant::tick(std::span<const float> in, std::span<float> out, const Context&) {
    const float v = legacy_clamp(range_ * in[0]);
    // With no key enabled there is nothing to snap to, so the scaled input passes through.
    if (count_ == 0) {
        out[0] = v;
        return;
    }
    const float e = 256.0f * v; // semitones above E4
    // The floor keeps the offset within the octave for negative pitches too: e = -1 gives base -12
    // and offset 11.
    const float base = 12.0f * std::floor(e / 12.0f);
    float result = 0.0f;
    if (capture_) {
        const float n = static_cast<float>(count_);
        // Splits the octave into equal zones, one per enabled key, whatever their spacing. With
        // keys 0, 4 and 7, offset 11 gives floor(2.75) = 2, so 7; the nearest-key branch would
        // choose 12. The clamp keeps the index inside the list.
        const float part = numeric::clamp(std::floor(n * (e - base) / 12.0f), 0.0f, n - 1.0f);
        result = base + allowed_[static_cast<std::size_t>(part)];
    } else {
        float best_distance = INFINITY;
        for (std::size_t i = 0; i < count_; ++i) {
            // The nearest key can lie in a neighbouring octave: with just key 0 enabled, offset 11
            // is closest to 12.
            for (float octave : {-12.0f, 0.0f, 12.0f}) {
                const float candidate = allowed_[i] + base + octave;
                const float distance = std::fabs(candidate - e);
                // On equal distance the higher candidate wins.
                if (distance < best_distance || (distance == best_distance && candidate > result)) {
                    best_distance = distance;
                    result = candidate;
                }
            }
        }
    }
    out[0] = legacy_clamp(result / 256.0f);
}

KEL_FRAMES_BY_TICK(KeyQuant, 1, 1)

} // namespace key_quant

namespace note_quant {

void NoteQuant::set_param(std::size_t knob, float value) {
    if (knob == 0)
        range_ = value >= 127.0f ? 1.0f : value / 128.0f;
    else if (knob == 1)
        step_ = static_cast<float>(whole_knob(value));
}

void NoteQuant::tick(std::span<const float> in, std::span<float> out, const Context&) {
    const float v = legacy_clamp(range_ * in[0]);
    // A step of 0 turns snapping off and avoids dividing by zero. Otherwise halves round upwards:
    // with step 3, 4.5 semitones become 6 and -4.5 become -3.
    if (step_ > 0.0f)
        out[0] = legacy_clamp(std::floor(256.0f * v / step_ + 0.5f) * step_ / 256.0f);
    else
        out[0] = v;
}

KEL_FRAMES_BY_TICK(NoteQuant, 1, 1)

} // namespace note_quant

namespace part_quant {

void PartQuant::set_param(std::size_t knob, float value) {
    // Clearing the lowest bit makes odd knob values act like the even one below, so 127 gives 126.
    if (knob == 0)
        range_ = (whole_knob(value) & ~std::int64_t{1}) << 16;
}

void PartQuant::tick(std::span<const float> in, std::span<float> out, const Context&) {
    const std::int64_t r = common::to_fix(in[0]);
    const std::int64_t product = range_ * r;
    // The size is scaled without its sign, so that the shift and rounding treat both directions
    // alike.
    const std::int64_t a = (product < 0 ? -product : product) >> 23;
    // Rounds to whole semitones and adds 1, giving a ratio n from 1 to 32. A scaled size of 65536
    // is 2 semitones, so n is 3 and the interval 12 * log2(3), about 19.02 semitones.
    const std::int64_t n = std::min<std::int64_t>((a + (1 << 14)) >> 15, 31) + 1;
    const double interval = std::round(12.0 * std::log2(static_cast<double>(n)) * 32768.0);
    const double sign = r > 0 ? 1.0 : (r < 0 ? -1.0 : 0.0);
    out[0] = legacy_clamp(static_cast<float>(sign * interval * 0x1p-23));
}

KEL_FRAMES_BY_TICK(PartQuant, 1, 1)

} // namespace part_quant

namespace note_scaler {

void NoteScaler::set_param(std::size_t knob, float value) {
    if (knob != 0)
        return;
    const std::int64_t a = whole_knob(value);
    // The top value uses fix_max in place of 127 << 16, for nearly unchanged pitch; 64 << 16 is
    // one half.
    range_ = a == 127 ? common::fix_max : a << 16;
}

void NoteScaler::tick(std::span<const float> in, std::span<float> out, const Context&) {
    const std::int64_t r = common::to_fix(in[0]);
    // The shift rounds down, so negative products move away from zero.
    out[0] = common::from_fix(common::clamp24((r * range_) >> 23));
}

KEL_FRAMES_BY_TICK(NoteScaler, 1, 1)

} // namespace note_scaler

} // namespace rovivev::modules::note
