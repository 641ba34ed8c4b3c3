/*
 * Turns pointer samples into note, control and expression events, appended to the caller's list.
 * touch() hands a sample to down, move or up by its phase, and these share `touches`, which has
 * one entry per held pointer with its key, its note id and the last values sent. A press and a
 * glissando both start notes through start_note, which ends by sending the first expression
 * values. Later moves send an expression value again when it has changed enough.
 */
#include "keyboards/keyboard.hpp"

#include "keyboards/hit.hpp"

#include <algorithm>
#include <cmath>

namespace keyboards {

namespace {

// Changes this small are not worth an event.
constexpr float min_change = 0.0001f;

// 0 at the key's top edge, 1 at its bottom edge.
float depth(const Rect& box, float y) {
    return std::clamp((y - box.y) / box.height, 0.0f, 1.0f);
}

Event event(Event::Kind kind, std::uint32_t id, float value = 0.0f) {
    Event e;
    e.kind = kind;
    e.id = id;
    e.value = value;
    return e;
}

// Sends `value` when it differs enough from the last one sent.
void send(float value, float& last, Event::Kind kind, std::uint32_t id, std::vector<Event>& out) {
    // NaN stands for nothing sent yet, so a first value goes out whatever it is. `last` changes
    // only on a send, so a slow drift adds up until it passes the threshold.
    if (std::isnan(last) || std::fabs(value - last) > min_change) {
        out.push_back(event(kind, id, value));
        last = value;
    }
}

std::vector<Touch>::iterator find(std::vector<Touch>& touches, std::uint64_t pointer) {
    return std::find_if(touches.begin(), touches.end(),
                        [&](const Touch& t) { return t.pointer == pointer; });
}

// Removes by moving the last touch into its place.
Touch take(std::vector<Touch>& touches, std::vector<Touch>::iterator it) {
    // Copied first, because the slot is overwritten next. The order of the list is not kept.
    Touch t = *it;
    *it = touches.back();
    touches.pop_back();
    return t;
}

} // namespace

rovivev::Result<Keyboard, Error> Keyboard::from_json(std::string_view text) {
    auto def = KeyboardDef::from_json(text);
    if (!def)
        return rovivev::fail(def.error());
    return Keyboard(std::move(*def));
}

std::optional<std::size_t> Keyboard::key_at(float x, float y) const {
    // Runs from the last key to the first, so where shapes overlap the later key wins.
    for (std::size_t i = def.keys.size(); i-- > 0;)
        if (holds(def.keys[i].shape, x, y))
            return i;
    return std::nullopt;
}

void Keyboard::touch(const Pointer& p, std::vector<Event>& out) {
    switch (p.phase) {
    case Phase::Down:
        down(p, out);
        break;
    case Phase::Move:
        move(p, out);
        break;
    case Phase::Up:
        up(p.id, out);
        break;
    }
}

void Keyboard::down(const Pointer& p, std::vector<Event>& out) {
    // Ends what this pointer still holds, so a pointer has at most one touch even when a Down
    // comes twice. This happens before the hit test, so a second press on no key also ends the
    // first.
    up(p.id, out);
    const auto key = key_at(p.pos.x, p.pos.y);
    if (!key)
        return;
    Touch t;
    t.pointer = p.id;
    t.key = key;
    t.x0 = p.pos.x;
    const Key& k = def.keys[*key];
    if (k.cc) {
        Event e = event(Event::control, 0, 1.0f);
        e.channel = channel_of(k);
        e.controller = *k.cc;
        out.push_back(e);
        // Lets up() send the matching 0 to this key's controller, wherever the pointer is by then.
        t.cc_key = key;
    } else if (!k.action) {
        start_note(t, *key, p, out);
    } else {
        const int step = *k.action == Action::octave_up ? 1 : -1;
        // Changes notes started from now on; those already sounding are addressed by id and keep
        // their pitch.
        octave = static_cast<std::int8_t>(std::clamp(octave + step, -4, 4));
    }
    // Octave keys are kept as touches too, so that sliding off one is recognised and starts no
    // note.
    touches.push_back(t);
}

void Keyboard::move(const Pointer& p, std::vector<Event>& out) {
    const auto it = find(touches, p.id);
    if (it == touches.end())
        return;
    Touch t = take(touches, it);
    // A controller or octave key keeps its touch until release. A glissando that slid into a gap
    // has neither key nor note, so it passes this test and can start a note again.
    if (t.cc_key || (t.key && !t.note)) {
        touches.push_back(t);
        return;
    }
    const auto key = key_at(p.pos.x, p.pos.y);
    // In a gap both keys can be empty and so equal; expression then returns, since there is no
    // note.
    if (def.slide == Slide::bend || key == t.key) {
        expression(t, p, out);
    } else {
        if (t.note)
            out.push_back(event(Event::note_off, *t.note));
        t.note.reset();
        t.key.reset();
        // A controller or octave key under the slide leaves the touch without a key, so the
        // glissando can go on past it.
        if (def.slide == Slide::glissando && key && def.keys[*key].note)
            start_note(t, *key, p, out);
    }
    touches.push_back(t);
}

void Keyboard::up(std::uint64_t pointer, std::vector<Event>& out) {
    const auto it = find(touches, pointer);
    if (it == touches.end())
        return;
    const Touch t = take(touches, it);
    if (t.note)
        out.push_back(event(Event::note_off, *t.note));
    if (t.cc_key) {
        const Key& k = def.keys[*t.cc_key];
        Event e = event(Event::control, 0, 0.0f);
        e.channel = channel_of(k);
        e.controller = k.cc.value_or(0);
        out.push_back(e);
    }
}

void Keyboard::release_all(std::vector<Event>& out) {
    // up() removes the front touch and moves the last into its place, so touches 1, 2, 3 are
    // released as 1, 3, 2.
    while (!touches.empty())
        up(touches.front().pointer, out);
}

void Keyboard::start_note(Touch& t, std::size_t key, const Pointer& p, std::vector<Event>& out) {
    const Key& k = def.keys[key];
    if (!k.note)
        return;
    // Note 60 at octave -4 gives 12; note 120 at octave 4 gives 168, held to 127.
    const int number = std::clamp(12 * octave + int{*k.note}, 0, 127);
    const float at = depth(extent(k.shape), p.pos.y);
    const float v = std::visit(
        [&](const auto& m) {
            using M = std::decay_t<decltype(m)>;
            if constexpr (std::is_same_v<M, Velocity::Fixed>)
                return m.value;
            else if constexpr (std::is_same_v<M, Velocity::Position>)
                return m.min + at * (m.max - m.min);
            else
                return m.min + p.pressure.value_or(at) * (m.max - m.min);
        },
        def.velocity.mode);
    const std::uint32_t id = next_id++;
    // The mode's numbers may lie outside 0..1, so the result is clamped here: a fixed 3 is sent as
    // 1.
    Event e = event(Event::note_on, id, std::clamp(v, 0.0f, 1.0f));
    e.key = static_cast<std::uint8_t>(number);
    e.channel = channel_of(k);
    out.push_back(e);
    t.note = id;
    t.note_key = key;
    t.key = key;
    t.x0 = p.pos.x;
    // x0 is the present position, so a new note starts unbent and sends no pitch event. Timbre and
    // pressure are unset instead, so their first values do go out.
    t.last_bend = 0.0f;
    t.last_timbre = Touch::unset;
    t.last_pressure = Touch::unset;
    expression(t, p, out);
}

void Keyboard::expression(Touch& t, const Pointer& p, std::vector<Event>& out) {
    if (!t.note)
        return;
    // The key the note began on, even when a bend has carried the pointer over another one.
    const Rect box = extent(def.keys[t.key.value_or(t.note_key)].shape);
    // With a width of 10 and bend_per_width 2, moving from x 5 to 15 sends 2, and moving to -5
    // sends -2.
    if (def.slide == Slide::bend)
        send((p.pos.x - t.x0) / box.width * def.bend_per_width, t.last_bend, Event::pitch, *t.note,
             out);
    if (def.timbre)
        send(1.0f - depth(box, p.pos.y), t.last_timbre, Event::timbre, *t.note, out);
    if (def.pressure && p.pressure)
        send(std::clamp(*p.pressure, 0.0f, 1.0f), t.last_pressure, Event::pressure, *t.note, out);
}

} // namespace keyboards
