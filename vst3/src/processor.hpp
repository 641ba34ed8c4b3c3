#pragma once

// The plug-in as the framework's audio processor: the 26 host parameters, the
// two bus layouts, the saved state and the block forwarding around Kelvane.

#include "kelplugin/block.hpp"
#include "kelplugin/kelvane.hpp"
#include "kelplugin/params.hpp"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <memory>
#include <mutex>
#include <span>
#include <vector>

namespace kelplugin::vst3 {

class Processor final : public juce::AudioProcessor {
public:
    Processor();
    ~Processor() override;

    const juce::String getName() const override { return "Kelvane Rivirav"; }
    void prepareToPlay(double rate, int block) override;
    // The host deactivates the plug-in, or removes it.
    void releaseResources() override;
    // The host starts or stops processing (the wrapper's setProcessing).
    void set_processing(bool on);
    void processBlock(juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    using juce::AudioProcessor::processBlock;
    bool isBusesLayoutSupported(const BusesLayout& layout) const override;

    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return true; }
    bool producesMidi() const override { return true; }
    bool hasEditor() const override { return true; }
    // A new editor, and a new UI object, each time the host opens the editor.
    juce::AudioProcessorEditor* createEditor() override;

    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram(int) override {}
    // The one program is the playing patch, under its display name.
    const juce::String getProgramName(int) override;
    void changeProgramName(int, const juce::String&) override {}

    void getStateInformation(juce::MemoryBlock& dest) override;
    // The framework's pointer and size, made a span of the bytes at once.
    void setStateInformation(const void* data, int size) override;
    // Loads the plug-in's part of a host's blob (the framework's trailer cut off
    // and checked by the caller). False when it is refused; nothing changed then.
    bool load_state(std::span<const std::uint8_t> bytes);

    static constexpr std::size_t max_events = 4096;

private:
    class Publisher;
    static BusesProperties buses();
    // The channels of a bus in the block's buffer, at most a stereo pair; 0
    // when the bus is off.
    int bus_width(bool input, int index) const;

    // The editor's UI object shares the parameter set.
    std::shared_ptr<KelParams> shared_params_ = std::make_shared<KelParams>();
    KelParams& params_ = *shared_params_;
    std::shared_ptr<Publisher> publisher_;
    std::unique_ptr<Kelvane> plugin_;
    std::vector<HostEvent> events_;
};

} // namespace kelplugin::vst3
