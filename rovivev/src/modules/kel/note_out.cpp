/*
 * Turns pitch, gate and velocity, taken from cables or else from the context, into note-on and
 * note-off messages for one note at a time. Each tick reads the gate first, then compares the
 * rounded pitch with the sounding note. Messages wait in the outbox until take_midi drains it.
 */
#include "modules/kel/note_out.hpp"

#include <algorithm>
#include <array>
#include <cmath>

namespace rovivev::modules::kel::note_out {

namespace {
constexpr std::uint8_t note_off = 0x80;
constexpr std::uint8_t note_on = 0x90;
} // namespace

void NoteOut::set_param(std::size_t knob, float value) {
    if (knob != 0)
        return;
    const auto channel =
        static_cast<std::uint8_t>(std::min<std::uint32_t>(choice_index(value), 15));
    // The note-off needs the channel its note-on used, so this comes before channel_ changes. If
    // the gate is still high, the next tick starts the note again on the new channel.
    if (channel != channel_)
        end_note(); // on the old channel
    channel_ = channel;
}

void NoteOut::set_connected(std::span<const bool> connected) {
    pitch_patched_ = patched(connected, 0);
    gate_patched_ = patched(connected, 1);
    velocity_patched_ = patched(connected, 2);
}

void NoteOut::end_note() {
    if (!note_on_)
        return;
    // The channel is at most 15, so it fills the low four bits and leaves the status intact: 0x80
    // with channel 2 is 0x82.
    const std::array<std::uint8_t, 3> msg{static_cast<std::uint8_t>(note_off | channel_), note_, 0};
    outbox_.push(msg);
    note_on_ = false;
}

void NoteOut::tick(std::span<const float> in, std::span<float> /*out*/, const Context& ctx) {
    const float v = pitch_patched_ ? in[0] : key_volts(ctx);
    const float g = gate_patched_ ? in[1] : 10.0f * ctx.gate;
    gate_.step(g);

    if (!gate_.high) {
        end_note();
        return;
    }
    // 0 V is note 60 and 1 V is note 72; a NaN or infinite pitch falls back to 60.
    const std::uint8_t note =
        std::isfinite(v)
            ? numeric::sat_round<std::uint8_t>(numeric::clamp(12.0f * v + 60.0f, 0.0f, 127.0f))
            : 60;
    // Small pitch movements that round to the same note send nothing.
    if (note_on_ && note == note_)
        return;
    end_note();
    const float vel = velocity_patched_ ? in[2] / 10.0f : ctx.velocity;
    // The lower bound is 1 because MIDI reads a note-on with velocity 0 as a note-off.
    const std::uint8_t velocity =
        std::isfinite(vel)
            ? numeric::sat_round<std::uint8_t>(numeric::clamp(127.0f * vel, 1.0f, 127.0f))
            : 100;
    const std::array<std::uint8_t, 3> msg{static_cast<std::uint8_t>(note_on | channel_), note,
                                          velocity};
    outbox_.push(msg);
    note_on_ = true;
    note_ = note;
}

} // namespace rovivev::modules::kel::note_out
