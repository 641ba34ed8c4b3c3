#pragma once

// Outgoing MIDI (notes, controllers, program changes) and the receivers that
// imported patches keep without function.

#include "rovivev/module.hpp"

#include <algorithm>
#include <array>
#include <cstdint>

namespace rovivev::modules::io::midi {

// A MIDI data byte: rounded, halves away from zero, limited to 0..127; 0 when not finite.
std::uint8_t byte(float v);
// The channel nibble of a channel knob: 0..15 as it is, anything else channel 0.
std::uint8_t channel(float knob);

// The 1 ms logic pulse that answers a sent message.
class Pulse {
public:
    void start(float rate) { counter_ = static_cast<float>(0.001 * rate); }
    // The output of this sample; then one sample passes.
    float next();

private:
    float counter_ = 0.0f;
};

// The "Send" input of the controller and program senders: fires on the
// sample at which it goes above 0.
class SendEdge {
public:
    bool rises(float in) {
        const bool was_high = high_;
        high_ = in > 0.0f;
        return high_ && !was_high;
    }

private:
    bool high_ = false;
};

// Base of the sending kinds: they queue during tick and hand over in take_midi.
class Sender : public module::Module {
public:
    bool sends_midi() const override { return true; }
    void take_midi(module::MidiSink sink) override { outbox_.drain(sink); }

protected:
    void send(std::uint8_t a, std::uint8_t b) { outbox_.push(std::array{a, b}); }
    void send(std::uint8_t a, std::uint8_t b, std::uint8_t c) { outbox_.push(std::array{a, b, c}); }

    module::Outbox outbox_;
};

// A note while the gate is high (above 0).
class NoteSend final : public Sender {
public:
    std::size_t n_in() const override { return 3; }
    std::size_t n_out() const override { return 0; }
    void tick(std::span<const float> in, std::span<float> out, const Context& ctx) override;
    void set_param(std::size_t knob, float value) override;
    // Ends a sounding note, so that a restarted voice or a module that is
    // dropped from a rebuilt engine leaves no note hanging downstream.
    void reset() override;

private:
    float vel_ = 100.0f;
    float note_ = 64.0f;
    float channel_ = 0.0f;
    bool sounding_ = false;
    std::uint8_t sounding_channel_ = 0;
    std::uint8_t sounding_note_ = 0;
    bool prev_gate_ = false;
};

// A controller message on every rising edge of "Send".
class CtrlSend final : public Sender {
public:
    std::size_t n_in() const override { return 2; }
    std::size_t n_out() const override { return 1; }
    void tick(std::span<const float> in, std::span<float> out, const Context& ctx) override;
    void set_param(std::size_t knob, float value) override;

private:
    float control_ = 1.0f;
    float value_ = 0.0f;
    float channel_ = 0.0f;
    Pulse pulse_;
    SendEdge send_;
};

// A program change on every rising edge of "Send".
class PCSend final : public Sender {
public:
    std::size_t n_in() const override { return 2; }
    std::size_t n_out() const override { return 1; }
    void tick(std::span<const float> in, std::span<float> out, const Context& ctx) override;
    void set_param(std::size_t knob, float value) override;

private:
    float program_ = 0.0f;
    float channel_ = 0.0f;
    Pulse pulse_;
    SendEdge send_;
};

// A fixed controller value on every rising edge of "Send", echoed on request.
class Automate final : public Sender {
public:
    std::size_t n_in() const override { return 1; }
    std::size_t n_out() const override { return 1; }
    void tick(std::span<const float> in, std::span<float> out, const Context& ctx) override;
    void set_param(std::size_t knob, float value) override;

private:
    float control_ = 7.0f;
    float value_ = 64.0f;
    float channel_ = 0.0f;
    float echo_ = 0.0f;
    Pulse pulse_;
    SendEdge send_;
};

// A legacy MIDI receiver kept in place: its outputs stay 0 and its knobs do nothing.
template <std::size_t Outputs> class Receiver final : public module::Module {
public:
    std::size_t n_in() const override { return 0; }
    std::size_t n_out() const override { return Outputs; }
    void tick(std::span<const float>, std::span<float> out, const Context&) override {
        std::fill_n(out.begin(), Outputs, 0.0f);
    }
    bool ticks_frames() const override { return true; }
    void tick_frames(std::span<const float* const>, std::span<float* const> out,
                     const module::Frames& frames, const Context&) override {
        for (float* o : out)
            std::fill_n(o, frames.count, 0.0f);
    }
};

using CtrlRcv = Receiver<2>;
using NoteRcv = Receiver<3>;
using NoteZone = Receiver<0>;

} // namespace rovivev::modules::io::midi
