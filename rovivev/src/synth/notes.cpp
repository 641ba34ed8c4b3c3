/*
 * Starts, changes and ends notes. A note on picks a voice, sets its pitch and gate, and joins the
 * held list, which runs from oldest to newest; a note off removes it and then releases the voice,
 * leaves it to the pedal, or in the single-voice modes returns to the newest key still held. The
 * key as played goes into MIDI messages, while the octave-shifted note drives pitch and key
 * events. After each change to the held list update_mono must run, as it copies the last, lowest
 * and highest keys to the graphs.
 */
#include "rovivev/synth.hpp"

#include "synth/helpers.hpp"

#include <algorithm>

namespace rovivev {

using synth::message;
using synth::pitch_rule;
using synth::send_to_takers;

namespace {

constexpr std::uint8_t note_off = 0x80;
constexpr std::uint8_t note_on = 0x90;

std::uint8_t status(std::uint8_t kind, std::uint8_t channel) {
    return static_cast<std::uint8_t>(kind | (channel & 0x0F));
}

std::uint8_t data(std::uint32_t v) {
    return static_cast<std::uint8_t>(v & 0x7F);
}

// A held entry that a reference names: by id the same id, by key the same key.
bool held_matches(const HeldNote& h, NoteRef r) {
    if (r.is_key())
        return h.key == r.value;
    // An id and a key with the same number are different references.
    return !h.note_ref.is_key() && h.note_ref.value == r.value;
}

} // namespace

// A key finds a voice however it was started; an id finds only a voice started with that id.
bool Voice::matches(NoteRef r) const {
    if (r.is_key())
        return key == r.value;
    return note_ref && !note_ref->is_key() && note_ref->value == r.value;
}

std::size_t Synth::voices_in_play() const {
    return voice_mode == poly ? std::min(poly_voices, voices.size()) : 1;
}

std::size_t Synth::choose_voice() const {
    if (voice_mode != poly)
        return 0;
    const std::size_t c = std::min(poly_voices, voices.size());
    for (std::size_t i = 0; i < c; ++i)
        if (!voices[i].active)
            return i;
    // A released voice before a held one, then the oldest start.
    std::size_t best = 0;
    // Ranks by released first, then by smaller stamp. A voice held by the pedal is not marked
    // released, so it ranks with the held ones.
    for (std::size_t i = 1; i < c; ++i) {
        const Voice& a = voices[i];
        const Voice& b = voices[best];
        int ha = a.released ? 0 : 1, hb = b.released ? 0 : 1;
        if (ha < hb || (ha == hb && a.stamp < b.stamp))
            best = i;
    }
    return best;
}

// A voice's own slide and pressure take the place of the shared wheel and touch; the rest is
// shared by all voices.
void Synth::write_controllers(Voice& v) {
    Context& c = v.graph.ctx;
    c.wheel = v.slide.value_or(wheel);
    c.pressure = v.pressure.value_or(touch);
    c.expression = expression;
    c.bend = pitch_bend;
    c.cc96 = cc96;
    c.cc97 = cc97;
    c.sustain = pedal;
}

// Closes the gate and cancels a pending retrigger, but leaves the voice active so that its release
// can sound. No MIDI is sent from here; callers send the note off themselves.
void Synth::release_voice(Voice& v, float velocity) {
    v.graph.ctx.gate = 0.0f;
    v.graph.gate_event = 0;
    v.graph.ctx.release_velocity = velocity;
    v.released = true;
    v.sustained = false;
}

void Synth::key_event_everywhere(std::uint8_t note, bool on, float velocity) {
    for (Voice& v : voices)
        for (module::Box& m : v.graph.modules)
            m->key_event(note, on, velocity);
    if (fx)
        for (module::Box& m : fx->modules)
            m->key_event(note, on, velocity);
}

void Synth::push_held(const HeldNote& h) {
    if (held.size() >= held_capacity)
        held.erase(held.begin()); // the oldest goes; the list never grows past its room
    held.push_back(h);
}

void Synth::start(std::uint8_t key, std::optional<std::uint32_t> id, std::uint8_t channel,
                  float velocity) {
    note_count += 1;
    const std::uint64_t stamp = note_count;
    // Key 60 with a shift of -1 plays 48; key 120 with +2 would be 144 and is held at 127.
    const auto note = static_cast<std::uint8_t>(
        std::clamp(static_cast<int>(key) + 12 * settings.octave_shift, 0, 127));
    // Mode 2 glides only when another key is down, so this must be read before the new note joins
    // the held list.
    const bool glide_wanted = settings.glide == 1 || (settings.glide == 2 && !held.empty());

    const std::size_t vi = choose_voice();
    Voice& voice = voices[vi];
    graph::Graph& g = voice.graph;
    Context& c = g.ctx;
    // The pitch heard now, part-way through a glide if one is running. It must be read before the
    // note is overwritten.
    const float sounding = c.note + c.glide;

    // An idle voice is reset and its outputs cleared. A released one opens its gate again without
    // that, so its modules carry on from their present state.
    if (!voice.active || voice.released) {
        if (!voice.active) {
            c.sample_count = frames;
            for (module::Box& m : g.modules)
                m->reset();
            std::fill(g.out_values.begin(), g.out_values.end(), 0.0f);
        }
        c.note = note;
        c.note_pitch = 0.0f;
        c.glide = 0.0f;
        c.gate = 1.0f;
        c.velocity = velocity;
        g.gate_event = 0;
    } else {
        c.note = note;
        c.velocity = velocity;
        c.gate = 1.0f;
        // A voice still held is retriggered, except in legato while another key is down.
        if (!(voice_mode == legato && !held.empty()))
            g.gate_event = 2;
    }
    pitch_rule(c);

    // Stamp 0 means the voice has not played yet, so there is no pitch to glide from.
    if (glide_wanted && voice.stamp != 0 && g.glide_rate > 0.0f) {
        // The offset keeps the pitch where it was: going from 60 to 67 starts at -7.
        c.glide = sounding - static_cast<float>(note);
        pitch_rule(c);
    }

    const std::uint8_t b = synth::velocity_byte(velocity);
    if (voice_mode == poly) {
        // When a voice is reused while its last note on is still open, that note is ended first,
        // with the old key and channel, before both are replaced.
        if (voice.sent_note)
            send_to_takers(g, message(status(note_off, voice.channel), data(voice.key), 0));
        voice.sent_note = true;
        voice.channel = channel;
    }
    const auto on = message(status(note_on, channel), data(key), b);
    send_to_takers(g, on);

    voice.note = note;
    voice.key = key;
    voice.velocity = velocity;
    voice.note_ref = id ? NoteRef::by_id(*id) : NoteRef::by_key(key);
    voice.active = true;
    voice.released = false;
    voice.sustained = false;
    // Cleared before write_controllers, so the new note starts from the shared wheel and touch and
    // not from the last note's expression.
    voice.pressure.reset();
    voice.slide.reset();
    write_controllers(voice);
    voice.stamp = stamp;

    apply_voice_morphs(vi);

    const NoteRef ref = voice.note_ref.value();
    // A repeated key replaces its old entry and becomes the newest. Notes with different ids may
    // share a pitch, so there only the same id is replaced.
    std::erase_if(held, [&](const HeldNote& h) {
        if (h.note != note || h.note_ref.is_key() != ref.is_key())
            return false;
        return ref.is_key() || h.note_ref.value == ref.value;
    });
    push_held({ref, velocity, note, key, channel});
    update_mono();

    key_event_everywhere(note, true, velocity);
    if (fx)
        send_to_takers(*fx, on);
}

void Synth::release(NoteRef r, std::optional<std::uint8_t> channel, float velocity) {
    // Copied because the entry is erased below, while its note, key and channel are still needed.
    std::optional<HeldNote> entry;
    if (auto it = std::find_if(held.begin(), held.end(),
                               [&](const HeldNote& h) { return held_matches(h, r); });
        it != held.end())
        entry = *it;
    std::uint8_t release_note = 0;
    // The stored note is used first, since the octave shift may have changed while the key was
    // down.
    if (entry)
        release_note = entry->note;
    else if (r.is_key())
        release_note = static_cast<std::uint8_t>(
            std::clamp(static_cast<int>(r.value) + 12 * settings.octave_shift, 0, 127));
    // An id missing from the held list gives no key. The message built below would then carry bits
    // of the id as its key, so it is sent only when known is true.
    const bool known = r.is_key() || entry.has_value();

    const std::uint8_t b = synth::value_byte(velocity);
    const std::uint8_t ch = channel ? *channel : entry ? entry->channel : 0;
    const auto m = message(status(note_off, ch), data(entry ? entry->key : r.value), b);

    // Must come before the single-voice branch, which takes the last entry left as the key to
    // return to.
    std::erase_if(held, [&](const HeldNote& h) { return held_matches(h, r); });
    const bool hold = settings.sustain && pedal;

    bool matched = false;
    if (voice_mode == poly) {
        for (Voice& v : voices) {
            if (v.active && !v.released && !v.sustained && v.matches(r)) {
                matched = true;
                release_note = v.note;
                if (hold)
                    v.sustained = true;
                else
                    release_voice(v, velocity);
            }
            // The note off goes out even when the pedal keeps the voice sounding. Clearing
            // sent_note makes sure each note on is ended once.
            if (v.sent_note && v.matches(r)) {
                v.sent_note = false;
                send_to_takers(v.graph, message(status(note_off, v.channel), data(v.key), b));
            }
        }
    } else {
        Voice& v = voices[0];
        if (known)
            send_to_takers(v.graph, m);
        // Letting go of a key that is not the sounding one changes neither pitch nor gate.
        if (v.active && !v.released && !v.sustained && v.matches(r)) {
            if (held.empty()) {
                if (hold)
                    v.sustained = true;
                else
                    release_voice(v, velocity);
            } else {
                // Back to the newest key still held.
                const HeldNote t = held.back();
                Context& c = v.graph.ctx;
                const float sounding = c.note + c.glide;
                c.note = t.note;
                c.velocity = t.velocity;
                c.gate = 1.0f;
                // Mono retriggers on the way back; legato moves the pitch under the open gate.
                if (voice_mode == mono)
                    v.graph.gate_event = 2;
                pitch_rule(c);
                if ((settings.glide == 1 || settings.glide == 2) && v.graph.glide_rate > 0.0f) {
                    c.glide = sounding - static_cast<float>(t.note);
                    pitch_rule(c);
                }
                v.note = t.note;
                v.key = t.key;
                v.velocity = t.velocity;
                v.note_ref = t.note_ref;
                apply_voice_morphs(0);
            }
        }
    }

    // In poly a voice can still match an id whose held entry was pushed out, so its key event is
    // sent too.
    if (known || (voice_mode == poly && matched)) {
        update_mono();
        key_event_everywhere(release_note, false, velocity);
    }
    if (known && fx)
        send_to_takers(*fx, m);
}

// Kind 0 is a pitch offset in semitones, 1 is pressure and other kinds are slide. Pitch feeds no
// morph, so it skips the morph pass.
void Synth::express(NoteRef r, std::uint8_t kind, float value) {
    for (std::size_t i = 0; i < voices.size(); ++i) {
        Voice& v = voices[i];
        if (!v.active || !v.matches(r))
            continue;
        if (kind == 0) {
            v.graph.ctx.note_pitch = value;
            pitch_rule(v.graph.ctx);
            continue;
        }
        if (kind == 1)
            v.pressure = numeric::clamp(value, 0.0f, 1.0f);
        else
            v.slide = numeric::clamp(value, 0.0f, 1.0f);
        write_controllers(v);
        apply_voice_morphs(i);
    }
}

void Synth::note_on_id(std::uint32_t id, std::uint8_t key, float velocity) {
    start(key, id, 0, velocity);
}

void Synth::note_off_id(std::uint32_t id, float velocity) {
    // Without a channel, release uses the one stored at the start of the note.
    release(NoteRef::by_id(id), std::nullopt, velocity);
}

void Synth::note_expression(std::uint8_t key, std::uint8_t kind, float value) {
    express(NoteRef::by_key(key), kind, value);
}

void Synth::note_expression_id(std::uint32_t id, std::uint8_t kind, float value) {
    express(NoteRef::by_id(id), kind, value);
}

// In poly only voices whose note on for this key is still open get the message.
void Synth::key_midi(std::uint8_t key, std::span<const std::uint8_t> msg) {
    if (voice_mode != poly) {
        send_to_takers(voices[0].graph, msg);
    } else {
        for (Voice& v : voices)
            if (v.sent_note && v.key == key)
                send_to_takers(v.graph, msg);
    }
    if (fx)
        send_to_takers(*fx, msg);
}

// Ignores the pedal, so sustained voices are released too. In poly the first loop ends the voices'
// notes from sent_note; in the other modes voice 0 gets its note offs from the held list.
void Synth::all_notes_off() {
    for (Voice& v : voices) {
        if (v.active && !v.released) {
            release_voice(v, 0.0f);
        }
        if (v.sent_note) {
            v.sent_note = false;
            send_to_takers(v.graph, message(status(note_off, v.channel), data(v.key), 0));
        }
    }
    while (!held.empty()) {
        const HeldNote e = held.back();
        held.pop_back();
        const auto m = message(status(note_off, e.channel), data(e.key), 0);
        if (voice_mode != poly)
            send_to_takers(voices[0].graph, m);
        if (fx)
            send_to_takers(*fx, m);
        key_event_everywhere(e.note, false, 0.0f);
    }
    update_mono();
}

void Synth::set_voice_mode(std::uint8_t mode, std::size_t count) {
    // Taken before the mode changes, because it tells which voices were in use.
    const std::size_t old_limit = voices_in_play();
    if (mode != voice_mode) {
        // Runs under the old mode, which decides where the note offs go.
        all_notes_off();
        voice_mode = mode;
    }
    poly_voices = std::clamp<std::size_t>(count, 1, voices.size());
    const std::size_t new_limit = voices_in_play();
    // Going from 8 voices to 4 stops voices 4 to 7 at once, without a release.
    for (std::size_t i = new_limit; i < old_limit && i < voices.size(); ++i)
        voices[i].active = false;
    for (std::size_t i = 0; i < voices.size(); ++i) {
        voices[i].graph.ctx.voice_index =
            static_cast<std::uint16_t>(std::min<std::size_t>(i, 65535));
        voices[i].graph.ctx.voices =
            static_cast<std::uint16_t>(std::min<std::size_t>(new_limit, 65535));
    }
}

Synth::VoiceMode Synth::patch_voice_mode() const {
    VoiceMode vm;
    // A patch that does not say gets mono and two voices. A count of 0 passes through here and is
    // raised to 1 by set_voice_mode.
    vm.mode = patch.voice_mode ? static_cast<std::uint8_t>(*patch.voice_mode) : mono;
    vm.count = std::min<std::size_t>(patch.voices.value_or(2), voices.size());
    return vm;
}

void Synth::update_mono() {
    if (held.empty()) {
        // Only the held gate drops; notes and velocities stay, so what follows them keeps its
        // pitch after the last key is up.
        held_keys[6] = 0.0f;
    } else {
        const HeldNote& last = held.back();
        const HeldNote* lowest = &held.front();
        const HeldNote* highest = &held.front();
        for (const HeldNote& h : held) {
            // When two entries share a note, lowest keeps the older one and highest takes the
            // newer.
            if (h.note < lowest->note)
                lowest = &h;
            if (h.note >= highest->note)
                highest = &h;
        }
        held_keys = {static_cast<float>(last.note),
                     last.velocity,
                     static_cast<float>(lowest->note),
                     lowest->velocity,
                     static_cast<float>(highest->note),
                     highest->velocity,
                     1.0f};
    }
    auto write = [&](Context& c) {
        c.last_key = {held_keys[0], held_keys[1]};
        c.lowest_key = {held_keys[2], held_keys[3]};
        c.highest_key = {held_keys[4], held_keys[5]};
        c.held_gate = held_keys[6];
    };
    for (Voice& v : voices)
        write(v.graph.ctx);
    if (fx)
        write(fx->ctx);
}

} // namespace rovivev
