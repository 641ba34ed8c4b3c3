#pragma once

// The VST3 SDK's interfaces and host helpers as JUCE ships them, for the test
// hosts that talk to the plug-in through its VST3 interfaces directly. JUCE's
// hosting code compiles the SDK's sources; only the headers are read here.
// The host helpers come first: JUCE's header undefines the SDK's object macros
// that they are written with.

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wall"
#pragma GCC diagnostic ignored "-Wextra"
#undef DEVELOPMENT
#define DEVELOPMENT 0
#include <public.sdk/source/vst/hosting/hostclasses.h>
#define JUCE_VST3HEADERS_INCLUDE_HEADERS_ONLY 1
#include <juce_audio_processors/format_types/juce_VST3Headers.h>
#pragma GCC diagnostic pop
