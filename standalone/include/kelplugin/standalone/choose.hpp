#pragma once

// Choosing the devices by the names saved in the settings, and what a failed
// audio start leaves in the report.

#include "kelplugin/settings.hpp"
#include "kelplugin/standalone/layers.hpp"

namespace kelplugin::standalone {

// Names compare byte for byte; a saved name that is not there falls back as
// described per device, never to a similar name.
Choice choose(const settings::Settings& settings, AudioLayer& audio, MidiLayer& midi);

// The report after a failed start with the layer's error text.
Started failed_start(Started report, const std::string& error);

// A stream rate as the report keeps it: clamped to 0 .. 2^32 − 1, truncated.
std::uint32_t whole_rate(double rate);

} // namespace kelplugin::standalone
