#pragma once

// The computer's audio outputs and inputs through ALSA, and its MIDI inputs
// through the ALSA sequencer, as the plug-in framework opens them.

#include "kelplugin/standalone/layers.hpp"

#include <boost/lockfree/spsc_queue.hpp>

#include <memory>

namespace juce {
class AudioDeviceManager;
class MidiInput;
} // namespace juce

namespace kelplugin::standalone::alsa {

// MIDI events on their way from the MIDI thread to the device callback.
using MidiFeed = boost::lockfree::spsc_queue<HostEvent, boost::lockfree::capacity<1024>>;

class Callback;

class Audio final : public AudioLayer {
public:
    explicit Audio(std::shared_ptr<MidiFeed> feed);
    ~Audio() override;

    DeviceList outputs() override;
    DeviceList inputs() override;
    std::variant<AudioStarted, std::string> start(const AudioOptions& options) override;
    void stop() override;

private:
    std::shared_ptr<MidiFeed> feed_;
    std::unique_ptr<juce::AudioDeviceManager> manager_;
    std::unique_ptr<Callback> callback_;
};

class Midi final : public MidiLayer {
public:
    explicit Midi(std::shared_ptr<MidiFeed> feed) : feed_(std::move(feed)) {}
    std::vector<std::string> ports() override;
    std::unique_ptr<MidiThread> start(const std::vector<std::string>& ports) override;

private:
    std::shared_ptr<MidiFeed> feed_;
};

} // namespace kelplugin::standalone::alsa
