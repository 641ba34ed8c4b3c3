#pragma once

// One host parameter as the framework sees it: its value lives in KelParams,
// its rounding and texts are the plug-in's own.

#include "kelplugin/params.hpp"

#include <juce_audio_processors/juce_audio_processors.h>

namespace kelplugin::vst3 {

class HostParam final : public juce::AudioProcessorParameterWithID {
public:
    HostParam(KelParams& params, std::size_t index)
        : juce::AudioProcessorParameterWithID(
              juce::ParameterID{
                  juce::String(desc_of(index).id_text.data(), desc_of(index).id_text.size()), 1},
              juce::String(desc_of(index).name.data(), desc_of(index).name.size())),
          params_(params), index_(index), desc_(desc_of(index)) {}

    float getValue() const override {
        return static_cast<float>(*params_.get_normalized(desc_.id));
    }
    void setValue(float v) override { params_.set_normalized(desc_.id, v); }
    float getDefaultValue() const override {
        return static_cast<float>(desc_.normalize(desc_.def));
    }
    // The short name is the name itself, whatever length the caller asks for.
    juce::String getName(int) const override { return name; }
    juce::String getLabel() const override {
        return juce::String(desc_.unit.data(), desc_.unit.size());
    }
    int getNumSteps() const override {
        return desc_.steps() == 0 ? juce::AudioProcessor::getDefaultNumParameterSteps()
                                  : static_cast<int>(desc_.steps()) + 1;
    }
    bool isDiscrete() const override { return desc_.steps() != 0; }
    bool isBoolean() const override { return false; }
    juce::String getText(float normalized, int) const override {
        // The framework hands values over as floats; the current value is shown
        // from its exact plain value, so the default reads "0.0 dB", not "-0.0 dB".
        double plain =
            normalized == getValue() ? params_.plain(index_) : desc_.denormalize(normalized);
        return juce::String(*params_.format_value(desc_.id, plain));
    }
    float getValueForText(const juce::String&) const override { return getValue(); }

private:
    static const ParamDesc& desc_of(std::size_t index) { return param_descs()[index]; }

    KelParams& params_;
    std::size_t index_;
    const ParamDesc& desc_;
};

} // namespace kelplugin::vst3
