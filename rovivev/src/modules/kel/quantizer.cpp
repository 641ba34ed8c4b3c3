#include "modules/kel/quantizer.hpp"

#include <array>
#include <cmath>
#include <span>

namespace rovivev::modules::kel::quantizer {

namespace {

struct Scale {
    std::array<std::uint8_t, 12> degrees;
    std::uint8_t count;
};

// Degrees in semitones above the root, in the order of the "Scale" choices.
constexpr std::array<Scale, 14> scales = {{
    {{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}, 12}, // Chromatic
    {{0, 2, 4, 5, 7, 9, 11}, 7},                  // Major
    {{0, 2, 3, 5, 7, 8, 10}, 7},                  // Minor
    {{0, 2, 3, 5, 7, 9, 10}, 7},                  // Dorian
    {{0, 1, 3, 5, 7, 8, 10}, 7},                  // Phrygian
    {{0, 2, 4, 6, 7, 9, 11}, 7},                  // Lydian
    {{0, 2, 4, 5, 7, 9, 10}, 7},                  // Mixolydian
    {{0, 1, 3, 5, 6, 8, 10}, 7},                  // Locrian
    {{0, 2, 3, 5, 7, 8, 11}, 7},                  // Harmonic minor
    {{0, 2, 3, 5, 7, 9, 11}, 7},                  // Melodic minor
    {{0, 2, 4, 7, 9}, 5},                         // Major pentatonic
    {{0, 3, 5, 7, 10}, 5},                        // Minor pentatonic
    {{0, 3, 5, 6, 7, 10}, 6},                     // Blues
    {{0, 2, 4, 6, 8, 10}, 6},                     // Whole tone
}};

} // namespace

void Quantizer::set_param(std::size_t knob, float value) {
    switch (knob) {
    case 0:
        scale_ = choice_index(value);
        break;
    case 1:
        root_ = numeric::clamp(numeric::round_half_away(value), 0.0f, 11.0f);
        break;
    case 2:
        transpose_ = numeric::round_half_away(value);
        break;
    default:
        break;
    }
}

void Quantizer::tick(std::span<const float> in, std::span<float> out, const Context& ctx) {
    const Scale& scale = scales[scale_ < scales.size() ? scale_ : scales.size() - 1];
    const float x = in[0] * 12.0f - root_;
    const float octave = 12.0f * std::floor(x / 12.0f);
    const float r = x - octave;

    // The nearest degree; ties keep the lower one. The next octave's root counts too.
    float best = scale.degrees[0];
    for (std::size_t i = 1; i < scale.count; ++i)
        if (std::fabs(r - scale.degrees[i]) < std::fabs(r - best))
            best = scale.degrees[i];
    if (std::fabs(r - 12.0f) < std::fabs(r - best))
        best = 12.0f;

    const float note = root_ + octave + best + transpose_;
    if (note != last_note_) {
        last_note_ = note;
        trig_.start(ctx.rate);
    }
    out[0] = note / 12.0f;
    out[1] = trig_.step();
}

} // namespace rovivev::modules::kel::quantizer
