#pragma once

// A processor that does nothing, for a framework editor whose plug-in is run
// elsewhere (the standalone program's audio layer, or a window test).

#include <juce_audio_processors/juce_audio_processors.h>

namespace gui_host::editor {

struct NoAudio final : juce::AudioProcessor {
    const juce::String getName() const override { return "Kelvane Rivirav"; }
    void prepareToPlay(double, int) override {}
    void releaseResources() override {}
    void processBlock(juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}
    double getTailLengthSeconds() const override { return 0; }
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    bool hasEditor() const override { return false; }
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram(int) override {}
    const juce::String getProgramName(int) override { return {}; }
    void changeProgramName(int, const juce::String&) override {}
    void getStateInformation(juce::MemoryBlock&) override {}
    void setStateInformation(const void*, int) override {}
};

} // namespace gui_host::editor
