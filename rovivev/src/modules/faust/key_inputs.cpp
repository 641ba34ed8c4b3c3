/*
 * Matches port names to key signals, ignoring case and outer spaces, and scales those signals from
 * the context. The constructor keeps the matches in base_; set_connected derives live_ from them.
 */
#include "rovivev/modules/faust/key_inputs.hpp"

#include "rovivev/modules/faust/text.hpp"

namespace rovivev::modules::faust {

std::optional<KeyInput> key_input_of(std::string_view name) {
    const std::string word = text::ascii_lower(text::trim(name));
    if (word == "v/oct")
        return KeyInput::pitch;
    if (word == "gate")
        return KeyInput::gate;
    if (word == "vel" || word == "velocity")
        return KeyInput::velocity;
    return std::nullopt;
}

// For pitch, note 76 is stored as 12/256 = 0.046875 and gives 1 + 1/3, while note 60 gives 0.
float key_value(KeyInput key, const Context& ctx) {
    switch (key) {
    case KeyInput::pitch:
        // The context keeps pitch in 1/256 semitones around note 64.
        return ctx.pitch * 21.333334f + 0.33333334f;
    case KeyInput::gate:
        return ctx.gate * 10.0f;
    case KeyInput::velocity:
        return ctx.velocity * 10.0f;
    }
    return 0.0f;
}

KeyInputs::KeyInputs(std::span<const spec::PortSpec> inputs) {
    base_.reserve(inputs.size());
    for (const spec::PortSpec& port : inputs)
        base_.push_back(key_input_of(port.name));
    live_ = base_;
}

void KeyInputs::set_connected(std::span<const bool> connected) {
    // Starting from base_ each time brings the key signal back after a disconnect; inputs beyond
    // the end of connected count as unconnected.
    for (std::size_t i = 0; i < live_.size(); ++i)
        live_[i] = i < connected.size() && connected[i] ? std::nullopt : base_[i];
}

} // namespace rovivev::modules::faust
