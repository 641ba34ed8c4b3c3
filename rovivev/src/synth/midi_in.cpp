/*
 * Turns incoming channel events into calls on a Synth. Note events go straight to its start and
 * release, while bends, pressures, controllers and program changes are first handed on as raw MIDI
 * bytes and then applied as controller, setting or per-voice changes. With mpe set, bend, channel
 * pressure and controller 74 on a channel other than 0 reach only voices whose key was last
 * started on that channel, which key_channel records at note on.
 */
#include "rovivev/midi.hpp"

#include "rovivev/synth.hpp"

#include "synth/helpers.hpp"

#include <algorithm>

namespace rovivev::midi {

using synth::message;

// 127, 127 is the MIDI null parameter, so a data entry (controller 6) that comes before any
// selection leaves the bend range alone.
MidiIn::MidiIn() {
    for (auto& r : rpn)
        r = {127, 127};
    note_bend_range.fill(48.0f);
}

// Note off does not clear key_channel, so a released voice that still sounds keeps following its
// channel.
void MidiIn::per_note(Synth& synth, std::uint8_t channel, std::uint8_t kind, float value) {
    for (std::size_t k = 0; k < key_channel.size(); ++k)
        if (key_channel[k] == channel)
            synth.express(NoteRef::by_key(static_cast<std::uint8_t>(k)), kind, value);
}

void MidiIn::handle(Synth& synth, const MidiEvent& e) {
    // A channel is four bits and a key seven; anything wider is cut, never
    // used to index past the tables.
    const auto ch = static_cast<std::uint8_t>(e.channel & 0x0F);
    const bool per_channel = ch != 0 && mpe;
    const std::uint8_t b = synth::value_byte(e.value);

    switch (e.kind) {
    case MidiEvent::note_on:
        if (e.data < key_channel.size())
            key_channel[e.data] = ch;
        synth.start(e.data, std::nullopt, ch, e.value);
        return;
    case MidiEvent::note_off:
        synth.release(NoteRef::by_key(e.data), ch, e.value);
        return;
    case MidiEvent::pitch_bend: {
        // The centre, 0, gives 8192, sent as the bytes 0 and 64. Full up gives 16384, one more
        // than 14 bits hold, hence the cap at 16383.
        const float x = numeric::clamp(e.value, -1.0f, 1.0f) * 8192.0f + 8192.0f;
        const auto v = std::min<std::uint16_t>(numeric::sat_round<std::uint16_t>(x), 16383);
        synth.midi(message(static_cast<std::uint8_t>(0xE0 | ch),
                           static_cast<std::uint8_t>(v & 0x7F), static_cast<std::uint8_t>(v >> 7)));
        if (!per_channel) {
            synth.set_controller(Controller::bend, e.value);
            return;
        }
        // With the starting range of 48, a bend of 0.5 moves the channel's notes up 24 semitones.
        // It replaces note_pitch, as express does for kind 0, and leaves the shared bend
        // controller untouched.
        const float semitones = e.value * note_bend_range[ch];
        for (std::size_t k = 0; k < key_channel.size(); ++k) {
            if (key_channel[k] != ch)
                continue;
            for (Voice& v : synth.voices)
                if (v.active && v.key == k) {
                    v.graph.ctx.note_pitch = semitones;
                    synth::pitch_rule(v.graph.ctx);
                }
        }
        return;
    }
    case MidiEvent::channel_pressure: {
        const std::array<std::uint8_t, 2> m{static_cast<std::uint8_t>(0xD0 | ch), b};
        synth.midi(m);
        if (per_channel)
            per_note(synth, ch, 1, e.value);
        else
            synth.set_controller(Controller::pressure, e.value);
        return;
    }
    case MidiEvent::poly_pressure:
        synth.key_midi(e.data, message(static_cast<std::uint8_t>(0xA0 | ch),
                                       static_cast<std::uint8_t>(e.data & 0x7F), b));
        synth.express(NoteRef::by_key(e.data), 1, e.value);
        return;
    case MidiEvent::controller:
        break;
    case MidiEvent::program: {
        const std::array<std::uint8_t, 2> m{static_cast<std::uint8_t>(0xC0 | ch),
                                            static_cast<std::uint8_t>(e.data & 0x7F)};
        synth.midi(m);
        return;
    }
    default:
        return;
    }

    const std::uint8_t c = e.data;
    synth.midi(
        message(static_cast<std::uint8_t>(0xB0 | ch), static_cast<std::uint8_t>(c & 0x7F), b));
    const std::uint8_t d = synth::raw_byte(e.value);
    switch (c) {
    // Controllers 101 and 100 pick a registered parameter and 6 sets its value; returning here
    // keeps all three away from controller_change.
    case 101:
        rpn[ch][0] = d;
        return;
    case 100:
        rpn[ch][1] = d;
        return;
    case 6:
        // Parameter 0, 0 is the pitch bend range, taken in whole semitones. Data for another
        // parameter is dropped.
        if (rpn[ch][0] == 0 && rpn[ch][1] == 0)
            note_bend_range[ch] = static_cast<float>(d);
        return;
    default:
        break;
    }
    // Numbers from 120 up are channel mode messages, not ordinary controllers.
    if (c < 120)
        synth.controller_change(c, d);
    switch (c) {
    case 1:
        synth.set_controller(Controller::wheel, e.value);
        break;
    case 7:
        synth.set_patch_volume(d);
        break;
    case 11:
        synth.set_controller(Controller::expression, e.value);
        break;
    case 17:
        // Splits 0 to 127 into five steps, 0 to 4, which set_setting turns into octaves -2 to +2:
        // 64 gives 320 >> 7 = 2, no shift.
        synth.set_setting(7, 0, static_cast<std::uint8_t>((std::min<unsigned>(d, 127) * 5) >> 7));
        break;
    case 64:
        synth.set_controller(Controller::sustain, e.value);
        break;
    case 70:
        if (d < 8)
            synth.set_variation(d);
        break;
    case 74:
        if (per_channel)
            per_note(synth, ch, 2, e.value);
        break;
    case 96:
        synth.set_controller(Controller::cc96, e.value);
        break;
    case 97:
        synth.set_controller(Controller::cc97, e.value);
        break;
    case 120:
    case 123:
        synth.all_notes_off();
        break;
    case 121:
        // Expression and volume keep their values through a controller reset.
        synth.set_controller(Controller::wheel, 0.0f);
        synth.set_controller(Controller::pressure, 0.0f);
        synth.set_controller(Controller::sustain, 0.0f);
        synth.set_controller(Controller::bend, 0.0f);
        break;
    default:
        break;
    }
}

} // namespace rovivev::midi
