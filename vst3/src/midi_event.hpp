#pragma once

// A framework MIDI message as the plug-in core's event.

#include "kelplugin/block.hpp"

#include <juce_audio_basics/juce_audio_basics.h>

namespace kelplugin::vst3 {

HostEvent to_event(const juce::MidiMessage& m, int offset);

} // namespace kelplugin::vst3
