#pragma once

// "kel/CCOut": sends four control voltages as MIDI control changes, each at most
// once a millisecond and only when its 7-bit value changes.

#include "modules/kel/conventions.hpp"
#include "rovivev/module.hpp"

#include <array>
#include <cstdint>

namespace rovivev::modules::kel::cc_out {

class CcOut final : public module::Module {
public:
    explicit CcOut(float rate);

    std::size_t n_in() const override { return 4; }
    std::size_t n_out() const override { return 0; }
    void tick(std::span<const float> in, std::span<float> out, const Context& ctx) override;
    void set_param(std::size_t knob, float value) override;
    void set_connected(std::span<const bool> connected) override;
    bool sends_midi() const override { return true; }
    void take_midi(module::MidiSink sink) override { outbox_.drain(sink); }

private:
    static constexpr std::uint8_t none = 255;

    std::array<std::uint32_t, 4> countdown_{};
    module::Outbox outbox_;
    std::array<std::uint8_t, 4> controller_{1, 2, 3, 4};
    std::array<std::uint8_t, 4> last_sent_{none, none, none, none};
    std::uint32_t interval_;
    std::uint8_t channel_ = 0;
    std::array<bool, 4> patched_{};
};

} // namespace rovivev::modules::kel::cc_out
