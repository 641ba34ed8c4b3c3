/*
 * Passes parameter gestures and values from the editor on to the JUCE processor, finding each
 * parameter by its id, and reads current values back through params_. An id that leads to no
 * parameter makes a gesture or a value change do nothing.
 */
#include "gui_host/editor/host_context.hpp"

#include <algorithm>
#include <cmath>

namespace gui_host::editor {

juce::AudioProcessorParameter* JuceHostContext::param(std::uint32_t id) const {
    const auto index = kelplugin::param_index(id);
    const auto& all = processor_.getParameters();
    if (!index || static_cast<int>(*index) >= all.size())
        return nullptr;
    return all[static_cast<int>(*index)];
}

void JuceHostContext::begin(std::uint32_t id) {
    if (auto* p = param(id))
        p->beginChangeGesture();
}

void JuceHostContext::set(std::uint32_t id, double normalized) {
    // A NaN would come out of the clamp unchanged and reach the host. Infinities are dropped here
    // too, not clamped to an end.
    if (!std::isfinite(normalized))
        return;
    if (auto* p = param(id))
        p->setValueNotifyingHost(static_cast<float>(std::clamp(normalized, 0.0, 1.0)));
}

void JuceHostContext::end(std::uint32_t id) {
    if (auto* p = param(id))
        p->endChangeGesture();
}

bool JuceHostContext::standalone() const {
    return processor_.wrapperType == juce::AudioProcessor::wrapperType_Standalone;
}

double JuceHostContext::normalized(std::uint32_t id) const {
    // An id without a value reads as 0.0.
    return params_.get_normalized(id).value_or(0.0);
}

bool JuceHostContext::request_resize(std::uint32_t width, std::uint32_t height) {
    return width != 0 && height != 0 && resize_ && resize_(width, height);
}

} // namespace gui_host::editor
