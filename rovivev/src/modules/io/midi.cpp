/*
 * Turns rising inputs into MIDI messages. The senders keep their knobs as plain floats and convert
 * them with byte and channel only when sending, so a knob change affects the next message. send
 * queues the bytes during tick, and take_midi hands them over later.
 */
#include "modules/io/midi.hpp"

#include "modules/common/level_law.hpp"
#include "rovivev/numeric.hpp"

#include <cmath>

namespace rovivev::modules::io::midi {

std::uint8_t byte(float v) {
    float r = std::round(v);
    // Must precede the cast, as the clamp is no sure guard against NaN.
    if (!std::isfinite(r))
        return 0;
    return static_cast<std::uint8_t>(numeric::clamp(r, 0.0f, 127.0f));
}

std::uint8_t channel(float knob) {
    float r = std::round(knob);
    // The test follows the rounding: 15.4 gives 15, but 15.5 becomes 16 and falls back to 0. NaN
    // fails both comparisons.
    return r >= 0.0f && r <= 15.0f ? static_cast<std::uint8_t>(r) : 0;
}

float Pulse::next() {
    // Any remainder above 0 still counts as high: 44.1 at 44.1 kHz lasts 45 samples, 48 at 48 kHz
    // lasts 48.
    float out = common::logic(counter_ > 0.0f);
    if (counter_ > 0.0f)
        counter_ -= 1.0f;
    return out;
}

void NoteSend::set_param(std::size_t knob, float value) {
    switch (knob) {
    case 0:
        vel_ = value;
        break;
    case 1:
        note_ = value;
        break;
    case 2:
        channel_ = value;
        break;
    default:
        break;
    }
}

void NoteSend::tick(std::span<const float> in, std::span<float>, const Context&) {
    bool gate = in[0] > 0.0f;
    if (gate != prev_gate_) {
        bool was_sounding = sounding_;
        sounding_ = false;
        if (!gate) {
            // Uses the stored channel and note, so the note-off matches its note-on even if knobs
            // or inputs moved meanwhile.
            if (was_sounding)
                send(0x80 | sounding_channel_, sounding_note_, 0);
        } else {
            std::uint8_t ch = channel(channel_);
            // The pitch input has 256 steps per unit: 0.046875 adds 12 semitones.
            std::uint8_t note = byte(note_ + 256.0f * in[2]);
            std::uint8_t vel = byte(vel_ + 512.0f * in[1]);
            // A note-on with velocity 0 means note-off in MIDI, so the lowest velocity sent is 1.
            send(0x90 | ch, note, vel == 0 ? 1 : vel);
            sounding_ = true;
            sounding_channel_ = ch;
            sounding_note_ = note;
        }
    }
    prev_gate_ = gate;
}

void NoteSend::reset() {
    if (sounding_)
        send(0x80 | sounding_channel_, sounding_note_, 0);
    sounding_ = false;
    // A gate that is still high counts as a new edge on the next tick and starts the note again.
    prev_gate_ = false;
}

void CtrlSend::set_param(std::size_t knob, float value) {
    switch (knob) {
    case 0:
        control_ = value;
        break;
    case 1:
        value_ = value;
        break;
    case 2:
        channel_ = value;
        break;
    default:
        break;
    }
}

void CtrlSend::tick(std::span<const float> in, std::span<float> out, const Context& ctx) {
    if (send_.rises(in[0])) {
        send(0xB0 | channel(channel_), byte(control_), byte(value_ + 512.0f * in[1]));
        // Started before next is called, so the pulse goes high on the sample that sends.
        pulse_.start(ctx.rate);
    }
    out[0] = pulse_.next();
}

void PCSend::set_param(std::size_t knob, float value) {
    if (knob == 0)
        program_ = value;
    else if (knob == 1)
        channel_ = value;
}

void PCSend::tick(std::span<const float> in, std::span<float> out, const Context& ctx) {
    if (send_.rises(in[0])) {
        // Program changes carry one data byte, hence the two-byte send.
        send(0xC0 | channel(channel_), byte(program_ + 256.0f * in[1]));
        pulse_.start(ctx.rate);
    }
    out[0] = pulse_.next();
}

void Automate::set_param(std::size_t knob, float value) {
    switch (knob) {
    case 0:
        control_ = value;
        break;
    case 1:
        value_ = value;
        break;
    case 2:
        channel_ = value;
        break;
    case 3:
        echo_ = value;
        break;
    default:
        break;
    }
}

void Automate::tick(std::span<const float> in, std::span<float> out, const Context& ctx) {
    if (send_.rises(in[0])) {
        send(0xB0 | channel(channel_), byte(control_), byte(value_));
        // The message goes out either way; this knob only decides whether the pulse answers.
        if (echo_ >= 0.5f)
            pulse_.start(ctx.rate);
    }
    out[0] = pulse_.next();
}

} // namespace rovivev::modules::io::midi
