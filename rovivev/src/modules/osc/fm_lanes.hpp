#pragma once

// The operator's frequencies and sines over a run of frames, side by side:
// four frames at a time where the processor has AVX2, two elsewhere. Either
// way every frame gets the bits of the single-frame expressions.

#include <cstddef>

namespace rovivev::modules::osc::fm_operator {

// The octaves of the pitch input and the voice's pitch (the latter with key
// tracking), as frequency() forms them: 256 semitones to a unit of input.
double octaves(float pitch_in, float pitch, bool kbt);

// f[i] = base * 2^octaves for the first `count` frames (even); false
// where some frame's power lies beyond exp2_reduced's reach, so that the run
// is to be worked out frame by frame instead.
bool frequencies(const float* pitch_in, const float* pitches, double base, bool kbt, double* f,
                 std::size_t count);

// s[i] = the sine of turns[i] turns for the first `count` frames (even);
// false where some phase lies beyond sine_of_turns_reduced's reach.
bool sines(const double* turns, double* s, std::size_t count);

} // namespace rovivev::modules::osc::fm_operator
