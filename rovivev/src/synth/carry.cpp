/*
 * Hands the playing state of one engine to another and gathers the note-offs that must still go
 * out. Synth::carry_from takes over graphs and voice fields first, then controllers and clock,
 * then writes its own patch's values over the carried modules, and last resets the old engine's
 * sending modules. release_midi does only that last step, on this engine's own graphs. Both
 * collect through take_note_offs, which appends to midi_out, so the list is cleared before the
 * first call.
 */
#include "rovivev/synth.hpp"

#include <algorithm>

namespace rovivev {

namespace {

// Copies the note bookkeeping only. The graph, with its modules and context, is left out because
// carry_from carries it separately.
void copy_voice_fields(Voice& to, const Voice& from) {
    to.note_ref = from.note_ref;
    to.pressure = from.pressure;
    to.slide = from.slide;
    to.stamp = from.stamp;
    to.velocity = from.velocity;
    to.active = from.active;
    to.released = from.released;
    to.sustained = from.sustained;
    to.sent_note = from.sent_note;
    to.note = from.note;
    to.key = from.key;
    to.channel = from.channel;
}

} // namespace

void Synth::take_note_offs(graph::Graph& g) {
    auto sink = [&](std::span<const std::uint8_t> message) {
        // Messages that are empty or longer than three bytes are dropped, and so is anything past
        // midi_capacity, the size build reserves for midi_out.
        if (message.empty() || message.size() > 3 || midi_out.size() >= midi_capacity)
            return;
        module::Sent s;
        s.len = static_cast<std::uint8_t>(message.size());
        std::copy(message.begin(), message.end(), s.bytes.begin());
        midi_out.push_back(s);
    };
    // A sending module that is reset queues the note-off of a note it sounds.
    for (std::size_t m : g.midi_senders) {
        g.modules[m]->reset();
        g.modules[m]->take_midi(sink);
    }
}

// The span points into midi_out, so it holds only until that list next changes. The messages go to
// the caller, hence no carried ones are counted.
std::span<const module::Sent> Synth::release_midi() {
    midi_out.clear();
    carried_midi_ = 0;
    for (Voice& v : voices)
        take_note_offs(v.graph);
    if (fx)
        take_note_offs(*fx);
    return midi_out;
}

// Changes old as well: its held list is swapped and its senders are reset. Modules come over only
// at an equal rate; otherwise just the contexts do. With 4 old and 8 new voices, the first 4 are
// carried.
void Synth::carry_from(Synth& old, bool carry_modules) {
    const bool full = carry_modules && rate == old.rate;
    const std::size_t shared = std::min(voices.size(), old.voices.size());
    for (std::size_t i = 0; i < shared; ++i) {
        if (full)
            voices[i].graph.carry_from(old.voices[i].graph, patch, old.patch, follow);
        else
            voices[i].graph.carry_context_from(old.voices[i].graph);
        copy_voice_fields(voices[i], old.voices[i]);
    }
    if (fx && old.fx) {
        if (full)
            fx->carry_from(*old.fx, patch, old.patch, follow);
        else
            fx->carry_context_from(*old.fx);
    }

    std::swap(held, old.held);
    wheel = old.wheel;
    touch = old.touch;
    expression = old.expression;
    pitch_bend = old.pitch_bend;
    cc96 = old.cc96;
    cc97 = old.cc97;
    pedal = old.pedal;
    held_keys = old.held_keys;
    tempo = old.tempo;
    beat = old.beat;
    running = old.running;
    // At another rate the count starts again from the position reached.
    beat_from_ = rate == old.rate ? old.beat_from_ : old.beat;
    beat_frames_ = rate == old.rate ? old.beat_frames_ : 0;
    note_count = old.note_count;
    frames = graph::rescaled_count(old.frames, rate, old.rate);

    // The active flags were copied from old, which may have had more voices in play. With 8 copied
    // and 4 in play here, voices 4 to 7 are switched off.
    const std::size_t in_play = voices_in_play();
    for (std::size_t i = 0; i < voices.size(); ++i) {
        if (i >= in_play)
            voices[i].active = false;
        // The context field has 16 bits; without the limit, index 65536 would wrap to 0.
        voices[i].graph.ctx.voice_index =
            static_cast<std::uint16_t>(std::min<std::size_t>(i, 65535));
        voices[i].graph.ctx.voices =
            static_cast<std::uint16_t>(std::min<std::size_t>(in_play, 65535));
    }

    if (full) {
        // The carried modules play on with the values of the edited patch.
        const std::vector<float>& values = variations[variation].values;
        for (std::size_t s = 0; s < slot_targets.size() && s < values.size(); ++s)
            write_place(slot_targets[s], values[s]);
        // Morphs come after the plain values: a morphed knob can have a slot too, and writing that
        // slot later would undo the morph.
        for (std::size_t i = 0; i < morph_targets.size(); ++i)
            apply_morph_target(i);
        for (std::size_t i = 0; i < voices.size(); ++i)
            apply_voice_morphs(i);
        for (const patch::ModuleInst& inst : patch.modules) {
            auto reapply = [&](graph::Graph& g) {
                auto index = g.index_of(inst.id);
                if (!index)
                    return;
                const spec::Spec& s = *g.specs[*index];
                // Runs over the kind's modes, not the stored ones. If the kind has three and the
                // patch stores one, modes 1 and 2 get their defaults.
                for (std::size_t m = 0; m < s.modes.size(); ++m)
                    g.modules[*index]->set_mode(m, s.modes[m].limit(m < inst.modes.size()
                                                                        ? inst.modes[m]
                                                                        : s.modes[m].default_));
            };
            if (inst.area == patch::Area::fx) {
                if (fx)
                    reapply(*fx);
            } else {
                for (Voice& v : voices)
                    reapply(v.graph);
            }
        }
    }

    // What the old engine still sounds on the MIDI output ends with the next
    // block: modules left out of this engine, and every module that did not
    // come over.
    midi_out.clear();
    // Covers all old voices, including those beyond the shared count.
    for (Voice& v : old.voices)
        take_note_offs(v.graph);
    if (old.fx)
        take_note_offs(*old.fx);
    carried_midi_ = midi_out.size();
}

} // namespace rovivev
