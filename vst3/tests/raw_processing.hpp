#pragma once

// Processing through the plug-in's VST3 interfaces as a host does it: the
// buses it turns on, the blocks it hands over with their notes, the state it
// gives.

#include "direct_host.hpp"
#include "test_sessions.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace kel_vst3_test {

using namespace Steinberg;
using namespace Steinberg::Vst;

// The events of one block. Lives on the test's stack: reference counts are
// not kept.
struct Events final : IEventList {
    tresult PLUGIN_API queryInterface(const TUID, void** obj) override {
        *obj = nullptr;
        return kNoInterface;
    }
    uint32 PLUGIN_API addRef() override { return 1; }
    uint32 PLUGIN_API release() override { return 1; }
    int32 PLUGIN_API getEventCount() override { return static_cast<int32>(events.size()); }
    tresult PLUGIN_API getEvent(int32 index, Event& e) override {
        if (index < 0 || index >= getEventCount())
            return kResultFalse;
        e = events[static_cast<std::size_t>(index)];
        return kResultTrue;
    }
    tresult PLUGIN_API addEvent(Event& e) override {
        events.push_back(e);
        return kResultTrue;
    }

    void note_on(int16 pitch, int32 offset) {
        Event e{};
        e.type = Event::kNoteOnEvent;
        e.sampleOffset = offset;
        e.noteOn = {0, pitch, 0.0f, 0.9f, 0, -1};
        events.push_back(e);
    }

    std::vector<Event> events;
};

// One block of stereo buses as a host hands them over: the first `ins`
// input buses and the first `outs` output buses of the plug-in.
struct Block {
    Block(int32 ins, int32 outs, int32 frames, int32 mode)
        : channels(static_cast<std::size_t>(2 * (ins + outs)),
                   std::vector<float>(static_cast<std::size_t>(frames), 0.0f)),
          pointers(channels.size()), buses(static_cast<std::size_t>(ins + outs)) {
        for (std::size_t c = 0; c < channels.size(); ++c)
            pointers[c] = channels[c].data();
        for (std::size_t b = 0; b < buses.size(); ++b) {
            buses[b].numChannels = 2;
            buses[b].channelBuffers32 = pointers.data() + 2 * b;
        }
        data.processMode = mode;
        data.symbolicSampleSize = kSample32;
        data.numSamples = frames;
        data.numInputs = ins;
        data.numOutputs = outs;
        data.inputs = buses.data();
        data.outputs = buses.data() + ins;
        data.inputEvents = &events;
    }

    // The pair of channels of an input or output bus.
    std::vector<float>& channel(bool input, int32 bus, int32 c) {
        const int32 first = input ? 0 : data.numInputs;
        return channels[static_cast<std::size_t>(2 * (first + bus) + c)];
    }
    // The loudest sample of an output bus.
    float peak(int32 bus) {
        float m = 0.0f;
        for (int32 c = 0; c < 2; ++c)
            for (float v : channel(false, bus, c))
                m = std::max(m, std::abs(v));
        return m;
    }
    void fill_outputs(float v) {
        for (int32 b = 0; b < data.numOutputs; ++b)
            for (int32 c = 0; c < 2; ++c)
                std::fill(channel(false, b, c).begin(), channel(false, b, c).end(), v);
    }

    std::vector<std::vector<float>> channels;
    std::vector<float*> pointers;
    std::vector<AudioBusBuffers> buses;
    Events events;
    ProcessData data{};
};

// Turns on the event buses and the audio buses that `on` picks from their
// direction, index and what the plug-in says of them; the others stay off.
inline void activate_buses(IComponent& component,
                           const std::function<bool(BusDirection, int32, const BusInfo&)>& on) {
    for (const BusDirection dir : {kInput, kOutput}) {
        for (int32 i = 0; i < component.getBusCount(kAudio, dir); ++i) {
            BusInfo info{};
            ASSERT_EQ(component.getBusInfo(kAudio, dir, i, info), kResultTrue);
            if (on(dir, i, info)) {
                ASSERT_EQ(component.activateBus(kAudio, dir, i, true), kResultTrue);
            }
        }
        for (int32 i = 0; i < component.getBusCount(kEvent, dir); ++i)
            ASSERT_EQ(component.activateBus(kEvent, dir, i, true), kResultTrue);
    }
}

// Sets up processing at 48 kHz in blocks of `frames` (real time or offline),
// activates the plug-in and starts processing.
inline void start(IComponent& component, IAudioProcessor& audio, int32 mode, int32 frames) {
    ProcessSetup setup{mode, kSample32, frames, 48000.0};
    ASSERT_EQ(audio.setupProcessing(setup), kResultTrue);
    ASSERT_EQ(component.setActive(true), kResultOk);
    ASSERT_EQ(audio.setProcessing(true), kResultTrue);
}

// Gives the plug-in a session as a host restores one: `record` in an
// envelope with the parameters the plug-in has now.
inline bool give_session(IComponent& component, const std::string& record) {
    MemoryStream saved;
    if (component.getState(&saved) != kResultOk)
        return false;
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(saved.getData());
    std::vector<std::uint8_t> blob = envelope({bytes, bytes + saved.getSize()}, record);
    MemoryStream stream;
    int32 written = 0;
    stream.write(blob.data(), static_cast<int32>(blob.size()), &written);
    stream.seek(0, IBStream::kIBSeekSet, nullptr);
    return component.setState(&stream) == kResultOk;
}

} // namespace kel_vst3_test
