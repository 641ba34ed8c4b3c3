/*
 * Plays notes from the computer's keyboard. Each frame compares the key events with the list of
 * held notes in Window, collects note events in order, and pushes them to the shared queue at the
 * end. A note stays in the held list from its note-on to its note-off, so the list is what allows
 * everything sounding to be ended when focus moves to a text field or away from the window.
 */
#include "frame/steps.hpp"

#include <algorithm>

namespace kelplugin::editor::steps {

using gui::Key;

namespace {

// A key's index is its distance in semitones from A, so K at 12 plays one octave above it.
constexpr Key key_map[16] = {Key::A, Key::W, Key::S, Key::E, Key::D, Key::F, Key::T, Key::G,
                             Key::Y, Key::H, Key::U, Key::J, Key::K, Key::O, Key::L, Key::P};

std::optional<std::uint8_t> semitone_of(Key k) {
    for (std::uint8_t i = 0; i < 16; ++i)
        if (key_map[i] == k)
            return i;
    return std::nullopt;
}

// The note number comes from the held entry, not from the current octave, so a note-off matches
// its note-on even after Z or X moved the octave.
keyboards::Event note_event(bool on, const keys::Held& h) {
    keyboards::Event e{};
    e.kind = on ? keyboards::Event::note_on : keyboards::Event::note_off;
    e.key = h.note;
    e.channel = 0;
    // The id depends on the key alone, with bit 30 set: key index 3 gives 1073741827. On and off
    // therefore carry the same id.
    e.id = h.semitone | (1u << 30);
    e.value = on ? 0.8f : 0.0f;
    return e;
}

void release_all(keys::Keys& k, std::vector<keyboards::Event>& out) {
    for (const keys::Held& h : k.held)
        out.push_back(note_event(false, h));
    k.held.clear();
}

} // namespace

void computer_keys(gui::Context& ctx, Shared& shared, Window& w) {
    keys::Keys& k = w.keys;
    std::vector<keyboards::Event> out;
    const auto& input = ctx.input();
    const bool focus_lost = k.had_focus && !input.focused;
    k.had_focus = input.focused;
    // While a text field takes the typing, key events are skipped, so a release could go unseen;
    // held notes are ended here instead. With nothing held this adds no events.
    if (ctx.wants_keyboard_input()) {
        release_all(k, out);
    } else if (input.focused) {
        // Shift changes the letter a key types: a note whose key might go up
        // as another letter ends when Shift goes down or up.
        if (input.modifiers.shift != k.shift) {
            k.shift = input.modifiers.shift;
            release_all(k, out);
        }
        // Ctrl or Alt held at a key's release don't keep its note sounding.
        for (const gui::Event& e : input.events) {
            const auto* ke = std::get_if<gui::event::KeyEvent>(&e);
            // Skipping repeats keeps a key that is still down from striking again after its note
            // was ended, as by Shift.
            if (ke == nullptr || ke->repeat)
                continue;
            const bool plays = !ke->modifiers.ctrl && !ke->modifiers.alt;
            if (auto s = semitone_of(ke->key)) {
                auto held = std::find_if(k.held.begin(), k.held.end(),
                                         [&](const keys::Held& h) { return h.semitone == *s; });
                if (ke->pressed && plays && held == k.held.end()) {
                    // Octave 4 and key D, index 4, give 4 * 12 + 12 + 4 = 64.
                    const int note = std::min(k.octave * 12 + 12 + *s, 127);
                    const keys::Held h{*s, static_cast<std::uint8_t>(note)};
                    k.held.push_back(h);
                    out.push_back(note_event(true, h));
                } else if (!ke->pressed && held != k.held.end()) {
                    out.push_back(note_event(false, *held));
                    k.held.erase(held);
                }
            } else if (ke->pressed && plays && ke->key == Key::X) {
                // The octave stays within 0 to 8, and notes already held keep their pitch.
                k.octave = std::min(k.octave + 1, 8);
            } else if (ke->pressed && plays && ke->key == Key::Z) {
                k.octave = std::max(k.octave - 1, 0);
            }
        }
    } else if (focus_lost) {
        release_all(k, out);
    }
    for (const keyboards::Event& e : out)
        (void)shared.notes.push(e);
}

} // namespace kelplugin::editor::steps
