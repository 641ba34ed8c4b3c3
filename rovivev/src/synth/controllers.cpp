/*
 * Turns controller input into settings, knob values and context fields. controller_change sends a
 * controller byte through the patch's assignments and notes what moved, for take_moved to hand
 * over. set_controller takes an already scaled value for a fixed controller, stores it, copies it
 * to the voices and the effects graph, and then turns the dials that follow it. midi takes no part
 * in this: it passes the raw message on to the modules that accept MIDI.
 */
#include "rovivev/synth.hpp"

#include "synth/helpers.hpp"

#include <algorithm>
#include <cmath>

namespace rovivev {

using synth::pitch_rule;
using synth::send_to_takers;

namespace {

// The dial source number of each fixed controller.
std::uint8_t source_of(Controller c) {
    // For the dials 0 and 3 to 7 the number is the dial's index plus one, which set_controller
    // relies on. Number 9 is matched only by dial 4 in its second mode.
    switch (c) {
    case Controller::wheel:
        return 1;
    case Controller::pressure:
        return 4;
    case Controller::sustain:
        return 5;
    case Controller::expression:
        return 6;
    case Controller::bend:
        return 7;
    case Controller::cc96:
        return 8;
    case Controller::cc97:
        return 9;
    }
    return 0;
}

// The value handed to set_setting for a controller byte v (0..127).
std::uint8_t setting_value(std::uint8_t block, std::uint8_t param, std::uint8_t v) {
    // Splits 0..127 into equal bands numbered 0 to steps - 1. With 3 steps, 0..42 gives 0, 43..85
    // gives 1 and 86..127 gives 2; the result can't reach steps itself.
    auto scaled = [&](unsigned steps) { return static_cast<std::uint8_t>((steps * v) >> 7); };
    switch (block) {
    case 1:
        return param < 8 ? v : scaled(3);
    case 2:
        return param == 1 ? scaled(2) : v;
    case 3:
        return param == 0 ? scaled(3) : v;
    case 4:
        return param == 0 ? scaled(2) : scaled(24);
    case 5:
        return param == 0 ? scaled(3) : v;
    case 6:
        return param == 0 ? scaled(2) : scaled(4);
    case 7:
        return param == 0 ? scaled(5) : scaled(2);
    default:
        return v;
    }
}

} // namespace

// Keeps one entry per target: a repeated move overwrites the value in place and keeps its
// position. When the list is full, the entry at the front makes room.
void MovedList::record(const patch::ParamRef& target, float value) {
    for (std::size_t i = 0; i < count_; ++i)
        if (items_[i].target == target) {
            items_[i].value = value;
            return;
        }
    if (count_ == capacity) {
        std::move(items_.begin() + 1, items_.end(), items_.begin());
        --count_;
    }
    items_[count_++] = {target, value};
}

// Copies before clearing, so a move is handed over once.
MovedList Synth::take_moved() {
    MovedList out = moved;
    moved.clear();
    return out;
}

// The message goes to every voice, whether or not it sounds a note.
void Synth::midi(std::span<const std::uint8_t> message) {
    for (Voice& v : voices)
        send_to_takers(v.graph, message);
    if (fx)
        send_to_takers(*fx, message);
}

// Returns true if at least one assignment reached a setting or an existing knob. There is no early
// exit, so one controller can drive several targets. Bytes above 127 count as 127.
bool Synth::controller_change(std::uint8_t cc, std::uint8_t value) {
    const std::uint8_t v = std::min<std::uint8_t>(value, 127);
    bool matched = false;
    for (const patch::CtrlAssign& a : patch.controllers) {
        if (a.cc != cc)
            continue;
        if (const patch::SettingRef* s = a.target.as_setting()) {
            matched = true;
            set_setting(s->block, s->param, setting_value(s->block, s->param, v));
            // setting_value leaves the byte unscaled for these targets, so the recorded value is
            // its 0..1 position: 127 gives 1.
            if ((s->block == 1 || s->block == 8) && s->param < 8)
                moved.record(a.target, static_cast<float>(v) / 127.0f);
            continue;
        }
        const patch::ModuleRef* m = a.target.as_module();
        // Exported knobs of composites are found here too, because build enters their outer keys
        // in slots next to the inner ones.
        auto slot = slots.find(ParamKey{m->module, m->param});
        if (slot == slots.end())
            continue;
        const KnobPlace& place = slot_targets[slot->second];
        const graph::Graph* g = nullptr;
        if (place.area == patch::Area::fx)
            g = fx ? &*fx : nullptr;
        else
            g = &voices[0].graph;
        if (g == nullptr || place.module >= g->specs.size() ||
            place.knob >= g->specs[place.module]->params.size())
            continue;
        matched = true;
        const spec::ParamSpec& p = g->specs[place.module]->params[place.knob];
        float x;
        if (p.mapping.kind == spec::Mapping::Kind::direct) {
            // Dividing by 127 lets the top byte reach p.max exactly.
            x = p.min + (p.max - p.min) * static_cast<float>(v) / 127.0f;
        } else {
            // Equal bands for whole steps: from 0 to 3, bytes 0..31 give 0 and 96..127 give 3.
            // Dividing by 128 keeps 127 at 3.97, below a fifth step.
            x = p.min + std::floor((p.max - p.min + 1.0f) * static_cast<float>(v) / 128.0f);
            // A range that isn't whole can overshoot: from 0 to 2.5, byte 127 gives 3, which is
            // cut to 2.5.
            if (std::isnan(x) || x > p.max)
                x = p.max;
        }
        set_param(m->module, m->param, x);
        moved.record(a.target, x);
    }
    return matched;
}

void Synth::set_controller(Controller which, float value) {
    switch (which) {
    case Controller::wheel:
        wheel = numeric::clamp(value, 0.0f, 1.0f);
        break;
    case Controller::pressure:
        touch = numeric::clamp(value, 0.0f, 1.0f);
        break;
    case Controller::expression:
        expression = numeric::clamp(value, 0.0f, 1.0f);
        break;
    case Controller::cc96:
        cc96 = numeric::clamp(value, 0.0f, 1.0f);
        break;
    case Controller::cc97:
        cc97 = numeric::clamp(value, 0.0f, 1.0f);
        break;
    case Controller::bend:
        pitch_bend = numeric::clamp(value, -1.0f, 1.0f);
        break;
    case Controller::sustain: {
        const bool was_down = pedal;
        pedal = value >= 0.5f;
        // Only the change from down to up releases notes, and only in voices the pedal was
        // holding; a repeated "up" does nothing.
        if (was_down && !pedal)
            for (Voice& v : voices)
                if (v.sustained)
                    release_voice(v, 0.0f);
        break;
    }
    }

    // A bend of 0.5 with a range of 2 gives 1 semitone. With bend switched off the pitch stays
    // put, though the contexts still get the raw bend.
    const float bend_semitones =
        settings.bend ? pitch_bend * static_cast<float>(settings.bend_range) : 0.0f;
    for (Voice& v : voices) {
        write_controllers(v);
        // Of these controllers only bend enters pitch_rule, so the others skip it. The semitones
        // must be set before the call that reads them.
        if (which == Controller::bend) {
            v.graph.ctx.bend_semitones = bend_semitones;
            pitch_rule(v.graph.ctx);
        }
    }
    if (fx) {
        Context& c = fx->ctx;
        c.wheel = wheel;
        c.pressure = touch;
        c.expression = expression;
        c.bend = pitch_bend;
        c.cc96 = cc96;
        c.cc97 = cc97;
        c.sustain = pedal;
        if (which == Controller::bend) {
            c.bend_semitones = bend_semitones;
            pitch_rule(c);
        }
    }

    // Dials that follow this controller.
    const std::uint8_t source = source_of(which);
    // Read back from the member, so the dials get the limited value and not the raw argument.
    float stored = 0.0f;
    switch (which) {
    case Controller::wheel:
        stored = wheel;
        break;
    case Controller::pressure:
        stored = touch;
        break;
    case Controller::sustain:
        stored = pedal ? 1.0f : 0.0f;
        break;
    case Controller::expression:
        stored = expression;
        break;
    case Controller::bend:
        stored = pitch_bend;
        break;
    case Controller::cc96:
        stored = cc96;
        break;
    case Controller::cc97:
        stored = cc97;
        break;
    }
    for (std::size_t d = 0; d < 8 && d < dials.size(); ++d) {
        const std::uint8_t mode = settings.morph_modes[d];
        // In mode 1 the wheel (1) turns dial 0 and pressure (4) turns dial 3; no fixed controller
        // has number 2 or 3, so dials 1 and 2 follow none. In mode 2 only dial 4 follows, and it
        // follows cc97.
        const bool follows = (mode == 1 && source == d + 1) || (mode == 2 && d == 4 && source == 9);
        if (!follows)
            continue;
        dials[d] = stored;
        apply_targets_of_dial(d);
    }
}

} // namespace rovivev
