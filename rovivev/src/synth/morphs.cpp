/*
 * Keeps knob values, morph dials, patch settings and variations in step with the running voice
 * graphs and the optional fx graph. An edit is stored in the active variation's record as well as
 * in the live copy, so it is still there after a switch away and back. A morphed knob gets its
 * base plus weighted dials through morph_value, and other knobs are written directly by
 * write_place. Settings reach the graphs through apply_settings, which derives glide, bend,
 * vibrato and level from them.
 */
#include "rovivev/synth.hpp"

#include "synth/helpers.hpp"

#include <algorithm>
#include <cmath>

namespace rovivev {

namespace {

bool uses_dial(const MorphTarget& t, std::size_t dial) {
    return std::any_of(t.contributions.begin(), t.contributions.end(),
                       [&](const Contribution& c) { return c.dial == dial; });
}

} // namespace

// Gives base plus the sum of weight times source. With base 0.2 and one dial at 0.5 weighted 0.4,
// the result is 0.4; it is not clamped here. A null voice, as used for fx, reads the dials alone,
// and a dial index past the end counts as 0.
float Synth::morph_value(const MorphTarget& t, const Voice* voice) const {
    float sum = 0.0f;
    for (const Contribution& c : t.contributions) {
        float dial = c.dial < dials.size() ? dials[c.dial] : 0.0f;
        float x = dial;
        // Only the first eight dials have a mode. In mode 1 the first four read slide, velocity,
        // key and pressure from the voice; the other four still read the dial.
        if (voice != nullptr && c.dial < 8 && settings.morph_modes[c.dial] == 1) {
            switch (c.dial + 1) {
            case 1:
                // Until the voice has a slide of its own, the dial stands in for it; pressure
                // below works the same way.
                x = voice->slide.value_or(dial);
                break;
            case 2:
                x = voice->velocity;
                break;
            case 3:
                // Key 36 gives 0, key 66 gives 0.5 and key 96 gives 1; keys outside that span stay
                // at the ends.
                x = numeric::clamp((static_cast<float>(voice->key) - 36.0f) / 60.0f, 0.0f, 1.0f);
                break;
            case 4:
                x = voice->pressure.value_or(dial);
                break;
            default:
                break;
            }
        }
        sum += c.weight * x;
    }
    return t.base + sum;
}

// There is one fx graph, so its knob gets one value. In the voice area the value is worked out
// again for each voice, because velocity or key can make it differ between them.
void Synth::apply_morph_target(std::size_t index) {
    if (index >= morph_targets.size())
        return;
    const MorphTarget& t = morph_targets[index];
    if (t.place.area == patch::Area::fx) {
        if (fx)
            fx->set_patch_param(t.place.module, t.place.knob, morph_value(t, nullptr));
        return;
    }
    for (Voice& v : voices)
        v.graph.set_patch_param(t.place.module, t.place.knob, morph_value(t, &v));
}

// Recomputes the targets of one voice after a note or an expression changed what it carries.
// Targets that read only dials are skipped, since the voice cannot change them. The voice's key,
// velocity, slide and pressure must be set before this call.
void Synth::apply_voice_morphs(std::size_t index) {
    if (index >= voices.size())
        return;
    Voice& v = voices[index];
    for (const MorphTarget& t : morph_targets) {
        if (t.place.area != patch::Area::voice)
            continue;
        bool per_voice =
            std::any_of(t.contributions.begin(), t.contributions.end(), [&](const Contribution& c) {
                if (c.dial >= 8 || settings.morph_modes[c.dial] != 1)
                    return false;
                const std::size_t source = c.dial + 1;
                // Velocity and key count for any voice, slide and pressure only once it has
                // received them.
                return source == 2 || source == 3 || (source == 1 && v.slide) ||
                       (source == 4 && v.pressure);
            });
        if (per_voice)
            v.graph.set_patch_param(t.place.module, t.place.knob, morph_value(t, &v));
    }
}

void Synth::apply_targets_of_dial(std::size_t dial) {
    for (std::size_t i = 0; i < morph_targets.size(); ++i)
        if (uses_dial(morph_targets[i], dial))
            apply_morph_target(i);
}

void Synth::write_place(const KnobPlace& place, float value) {
    if (place.area == patch::Area::fx) {
        if (fx)
            fx->set_patch_param(place.module, place.knob, value);
        return;
    }
    for (Voice& v : voices)
        v.graph.set_patch_param(place.module, place.knob, value);
}

// The stored dials and the live dials are separate lists, so each has its own bounds check.
void Synth::set_morph(std::size_t dial, float value) {
    const float y = numeric::clamp(value, 0.0f, 1.0f);
    std::vector<float>& stored = variations[variation].dials;
    if (dial < stored.size())
        stored[dial] = y;
    if (dial < dials.size()) {
        dials[dial] = y;
        apply_targets_of_dial(dial);
    }
}

void Synth::set_dials(std::size_t w, std::span<const float> values) {
    if (w >= variations.size())
        return;
    std::vector<float>& d = variations[w].dials;
    for (std::size_t i = 0; i < values.size() && i < d.size(); ++i)
        d[i] = numeric::clamp(values[i], 0.0f, 1.0f);
    // An inactive variation only has its record changed; set_variation loads those dials when it
    // is chosen.
    if (w != variation)
        return;
    for (std::size_t i = 0; i < dials.size() && i < d.size(); ++i)
        dials[i] = d[i];
    // Runs after all dials are copied, so a target fed by several dials is written once, from the
    // new values.
    for (std::size_t i = 0; i < morph_targets.size(); ++i) {
        const MorphTarget& t = morph_targets[i];
        if (std::any_of(t.contributions.begin(), t.contributions.end(),
                        [&](const Contribution& c) { return c.dial < dials.size(); }))
            apply_morph_target(i);
    }
}

std::span<const float> Synth::dials_of(std::size_t w) const {
    if (w >= variations.size())
        return {};
    return variations[w].dials;
}

// Switches to variation w, ignoring the active one and indexes out of range. Plain knob values are
// written first and morphs on top of them, so a knob the new variation morphs ends at its morphed
// value.
void Synth::set_variation(std::size_t w) {
    if (w == variation || w >= variations.size())
        return;
    VariationState& next = variations[w];
    VariationState& current = variations[variation];
    // Only slots present in all three lists can be compared and written.
    const std::size_t n =
        std::min({slot_targets.size(), next.values.size(), current.values.size()});
    for (std::size_t s = 0; s < n; ++s)
        if (!(next.values[s] == current.values[s]))
            write_place(slot_targets[s], next.values[s]);
    // Knobs that only the old variation morphs go back to their plain values.
    for (const MorphTarget& t : morph_targets)
        if (t.slot && *t.slot < n)
            write_place(slot_targets[*t.slot], next.values[*t.slot]);

    // The live list is parked in the old variation's record, then the new variation's list is
    // taken out of its own. Bases edited through set_param travel with the list, so they are kept.
    std::swap(morph_targets, current.morph_targets);
    std::swap(morph_targets, next.morph_targets);

    // Settings and dials must be in place before the targets are applied, because morph_value
    // reads both.
    variation = w;
    settings = next.settings;
    dials = next.dials;
    for (std::size_t i = 0; i < morph_targets.size(); ++i)
        apply_morph_target(i);
    apply_settings();
}

void Synth::set_setting(std::uint8_t block, std::uint8_t param, std::uint8_t x) {
    const std::uint8_t v = std::min<std::uint8_t>(x, 127);
    // Block 1 sets dials 0 to 7 and block 8 sets dials 8 to 15. A dial changes no settings, so
    // this path returns without apply_settings.
    if ((block == 1 || block == 8) && param < 8) {
        const std::size_t dial = block == 1 ? param : param + 8u;
        const float y = std::min(static_cast<float>(v) / 127.0f, 1.0f);
        std::vector<float>& stored = variations[variation].dials;
        if (dial < stored.size())
            stored[dial] = y;
        if (dial < dials.size()) {
            dials[dial] = y;
            apply_targets_of_dial(dial);
        }
        return;
    }
    patch::PatchSettings& s = settings;
    switch (block) {
    case 1:
        if (param >= 16)
            return;
        // Params below 8 have returned above, so the index runs from 0 to 7. A new mode can change
        // where a dial's value comes from, hence the pass over all targets.
        s.morph_modes[param - 8] = std::min<std::uint8_t>(x, 2);
        for (std::size_t i = 0; i < morph_targets.size(); ++i)
            apply_morph_target(i);
        break;
    case 2:
        if (param == 0)
            s.volume = v;
        else if (param == 1)
            s.active = x != 0;
        else
            return;
        break;
    case 3:
        if (param == 0)
            s.glide = std::min<std::uint8_t>(x, 2);
        else if (param == 1)
            s.glide_time = v;
        else
            return;
        break;
    case 4:
        if (param == 0)
            s.bend = x != 0;
        else if (param == 1)
            s.bend_range = static_cast<std::uint8_t>(std::min<std::uint8_t>(x, 23) + 1);
        else
            return;
        break;
    case 5:
        if (param == 0)
            s.vibrato = std::min<std::uint8_t>(x, 2);
        else if (param == 1)
            s.vibrato_cents = v;
        else if (param == 2)
            s.vibrato_rate = v;
        else
            return;
        break;
    case 6:
        if (param >= 4)
            return;
        s.arpeggiator[param] = v;
        break;
    case 7:
        // 0 to 4 becomes -2 to +2 octaves, with 2 as no shift.
        if (param == 0)
            s.octave_shift = static_cast<std::int8_t>(std::min<std::uint8_t>(x, 4) - 2);
        else if (param == 1)
            s.sustain = x != 0;
        else
            return;
        break;
    default:
        return;
    }
    // An unknown block or param returns before this point, so only a real change is stored and
    // applied.
    variations[variation].settings = settings;
    apply_settings();
}

void Synth::apply_settings() {
    const patch::PatchSettings& s = settings;
    float g = 0.0f;
    if (s.glide != 0) {
        double t = std::min<std::uint8_t>(s.glide_time, 127) / 127.0;
        // The rate is 12 semitones over 0.019 * 330^t. Glide time 0 gives about 632 and 127 gives
        // about 1.9, so larger settings glide more slowly.
        g = std::max(static_cast<float>(12.0 / (0.019 * std::pow(330.0, t))), 0.0f);
    }
    const float b = s.bend ? static_cast<float>(s.bend_range) * pitch_bend : 0.0f;
    // Cents to semitones: 50 gives 0.5.
    const float depth = static_cast<float>(s.vibrato_cents) / 100.0f;
    const float vib_rate =
        4.0f + 4.0f * static_cast<float>(std::min<std::uint8_t>(s.vibrato_rate, 127)) / 127.0f;
    const float f = static_cast<float>(std::min<std::uint8_t>(s.volume, 127)) / 127.0f;
    // A mostly cubic curve: 127 gives 1, 64 gives about 0.13, and an inactive patch gives 0.
    const float level = s.active ? 0.01f * f + 0.99f * f * f * f : 0.0f;

    for (Voice& v : voices) {
        graph::Graph& gr = v.graph;
        gr.glide_rate = g;
        // With glide off, what is left of a running glide is dropped before pitch_rule runs, so
        // the voice goes straight to its note.
        if (g == 0.0f)
            gr.ctx.glide = 0.0f;
        gr.ctx.bend_semitones = b;
        synth::pitch_rule(gr.ctx);
        gr.vibrato_depth = depth;
        gr.vibrato_rate = vib_rate;
        gr.vibrato_source = s.vibrato;
        gr.ctx.level = level;
    }
    if (fx) {
        fx->ctx.bend_semitones = b;
        synth::pitch_rule(fx->ctx);
        fx->ctx.level = level;
    }
    // Once the setting is off, voices held only by the pedal are let go.
    if (!s.sustain)
        for (Voice& v : voices)
            if (v.sustained)
                release_voice(v, 0.0f);
}

// Changes the level alone, without the pitch and sustain work of apply_settings. The curve is the
// same one and must stay equal in both places, or the level would jump at the next settings
// change.
void Synth::set_patch_volume(std::uint8_t x) {
    settings.volume = std::min<std::uint8_t>(x, 127);
    variations[variation].settings.volume = settings.volume;
    const float f = static_cast<float>(settings.volume) / 127.0f;
    const float level = settings.active ? 0.01f * f + 0.99f * f * f * f : 0.0f;
    for (Voice& v : voices)
        v.graph.ctx.level = level;
    if (fx)
        fx->ctx.level = level;
}

void Synth::set_param(std::uint32_t module, std::uint64_t knob, float value) {
    auto it = slots.find(ParamKey{module, knob});
    if (it == slots.end())
        return;
    const std::size_t slot = it->second;
    std::vector<float>& values = variations[variation].values;
    if (slot < values.size())
        values[slot] = value;
    // A morphed knob takes the value as its new base and is recomputed; writing it directly would
    // lose the dials' share until the next morph.
    for (std::size_t i = 0; i < morph_targets.size(); ++i)
        if (morph_targets[i].slot == slot) {
            morph_targets[i].base = value;
            apply_morph_target(i);
            return;
        }
    write_place(slot_targets[slot], value);
}

// Returns true if at least one graph took the change. The source is looked up in the graph that
// holds the knob, so both ends must be in the same area.
bool Synth::set_amount(std::uint32_t from, std::uint64_t from_port, std::uint32_t to,
                       std::uint64_t knob, float amount) {
    auto it = slots.find(ParamKey{to, knob});
    if (it == slots.end())
        return false;
    const KnobPlace& place = slot_targets[it->second];
    bool changed = false;
    auto change = [&](graph::Graph& g) {
        if (auto source = g.index_of(from))
            changed |= g.set_amount(*source, static_cast<std::size_t>(from_port), place.module,
                                    place.knob, amount);
    };
    if (place.area == patch::Area::fx) {
        if (!fx)
            return false;
        change(*fx);
    } else {
        for (Voice& v : voices)
            change(v.graph);
    }
    return changed;
}

// Inputs are not looked up in slots, so the fx graph and all voices are tried; a graph lacking
// either module is passed over.
bool Synth::set_input_amount(std::uint32_t from, std::uint64_t from_port, std::uint32_t to,
                             std::uint64_t input, float amount) {
    bool changed = false;
    auto change = [&](graph::Graph& g) {
        auto source = g.index_of(from);
        auto dest = g.index_of(to);
        if (source && dest)
            changed |= g.set_input_amount(*source, static_cast<std::size_t>(from_port), *dest,
                                          static_cast<std::size_t>(input), amount);
    };
    if (fx)
        change(*fx);
    for (Voice& v : voices)
        change(v.graph);
    return changed;
}

void Synth::set_master_clock(bool run, bool has_beat, double t, double position) {
    // A tempo that is not finite falls back to 120 beats per minute, others are kept within 1 to
    // 999. The comparison below needs the old tempo, so it comes before the assignment.
    const double next = std::isfinite(t) ? std::clamp(t, 1.0, 999.0) : 120.0;
    // A new tempo counts on from the position reached; a position given
    // starts the count there.
    if (next != tempo) {
        beat_from_ = beat;
        beat_frames_ = 0;
    }
    tempo = next;
    running = run;
    if (has_beat && std::isfinite(position)) {
        beat = beat_from_ = position;
        beat_frames_ = 0;
    }
}

void Synth::follow_states(std::vector<std::uint32_t> ids) {
    follow = std::move(ids);
}

} // namespace rovivev
