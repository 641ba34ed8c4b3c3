#pragma once

// The host context an editor window hands its UI object: the plug-in
// framework's parameter gestures and values, and resize requests.

#include "kelplugin/editor_ui.hpp"

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>

namespace gui_host::editor {

class JuceHostContext final : public kelplugin::HostContext {
public:
    using Resize = std::function<bool(std::uint32_t, std::uint32_t)>;

    // The processor's parameters are the parameter set's, in its order.
    JuceHostContext(juce::AudioProcessor& processor, kelplugin::KelParams& params, Resize resize)
        : processor_(processor), params_(params), resize_(std::move(resize)) {}

    void begin(std::uint32_t id) override;
    void set(std::uint32_t id, double normalized) override;
    void end(std::uint32_t id) override;
    bool standalone() const override;
    double normalized(std::uint32_t id) const override;
    bool request_resize(std::uint32_t width, std::uint32_t height) override;
    kelplugin::KelParams& params() const override { return params_; }

private:
    juce::AudioProcessorParameter* param(std::uint32_t id) const;

    juce::AudioProcessor& processor_;
    kelplugin::KelParams& params_;
    Resize resize_;
};

} // namespace gui_host::editor
