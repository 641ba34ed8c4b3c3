#pragma once

// The pitch of a period in samples, in legacy pitch units: 0 at 329.6 Hz
// (note 64), 12/256 per octave.

#include <cstdint>

namespace rovivev::modules::note {

// For a period of at least one sample.
float period_pitch(std::uint32_t period, float rate);

} // namespace rovivev::modules::note
