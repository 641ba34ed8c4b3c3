/*
 * Tests Keyboard by feeding it pointer samples and comparing the events it appends. Builders make
 * the expected events and the samples, and a fixture supplies a small row of keys with easy
 * numbers. A table of scripts covers sliding, octave shifts, controllers and repeated presses.
 * Other tests look at the touch list, id wrap-around, hit testing, the built-in layouts, velocity
 * and heap use.
 */
#include "keyboards/keyboard.hpp"

#include "keyboards/layouts.hpp"

#include "kel_testing/alloc_trap.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

namespace keyboards {

// Stands in the namespace of Event so that argument-dependent lookup finds it from show().
std::ostream& operator<<(std::ostream& os, const Event& e) {
    // Indexed by the event's kind, so the names must follow the order of Event::Kind.
    static const char* kinds[] = {"on", "off", "bend", "pressure", "timbre", "cc"};
    // The casts to int make the byte-sized fields print as numbers instead of characters.
    os << kinds[e.kind] << "(id " << e.id << " key " << int{e.key} << " ch " << int{e.channel}
       << " cc " << int{e.controller} << " value " << e.value << ")";
    return os;
}

} // namespace keyboards

namespace {

using keyboards::Event;
using keyboards::Keyboard;
using keyboards::Phase;
using keyboards::Pointer;

// Key, channel and controller keep their defaults, just as Keyboard leaves them for note-off and
// expression events. A comparison therefore also fails if one of those events starts to carry a
// channel.
Event ev(Event::Kind kind, std::uint32_t id, float value = 0.0f) {
    Event e;
    e.kind = kind;
    e.id = id;
    e.value = value;
    return e;
}
// Note-on is the event that carries key and channel; what follows in the same note refers to its
// id.
Event on(int note, int channel, std::uint32_t id, float velocity) {
    Event e = ev(Event::note_on, id, velocity);
    e.key = static_cast<std::uint8_t>(note);
    e.channel = static_cast<std::uint8_t>(channel);
    return e;
}
Event off(std::uint32_t id) {
    return ev(Event::note_off, id);
}
Event bend(std::uint32_t id, float v) {
    return ev(Event::pitch, id, v);
}
Event timbre(std::uint32_t id, float v) {
    return ev(Event::timbre, id, v);
}
Event pressure(std::uint32_t id, float v) {
    return ev(Event::pressure, id, v);
}
// Control events belong to no note and have id 0, which is also the id of a keyboard's first note.
// The kind tells the two apart.
Event cc(int channel, int controller, float v) {
    Event e = ev(Event::control, 0, v);
    e.channel = static_cast<std::uint8_t>(channel);
    e.controller = static_cast<std::uint8_t>(controller);
    return e;
}

// Without `p` the pointer reports no pressure, so no pressure event is expected from it.
Pointer down(std::uint64_t id, float x, float y, std::optional<float> p = std::nullopt) {
    return {id, {x, y}, Phase::Down, p};
}
Pointer move(std::uint64_t id, float x, float y, std::optional<float> p = std::nullopt) {
    return {id, {x, y}, Phase::Move, p};
}
// The position does not matter, because a release looks up the pointer's id alone.
Pointer up(std::uint64_t id) {
    return {id, {0, 0}, Phase::Up, std::nullopt};
}

// One row of keys ten units square: A (60) at x 0, B (62) at 10, a gap at 20,
// a sustain key on channel 2 at 30, octave up at 40, octave down at 50, and a
// key of note 120 at 60.
Keyboard fixture(const char* slide) {
    // Numbers follow from y: with a height of 10 and velocity 0.2 to 1.0, y 5 gives 0.2 + 0.5 *
    // 0.8 = 0.6 and timbre 0.5, while y 0 gives 0.2 and timbre 1. "pressure" is left out and is on
    // by default.
    const std::string text = std::string(R"({"name": "T", "size": [70, 10], "slide": ")") + slide +
                             R"(", "bend_per_width": 2, "timbre": true,
        "velocity": {"mode": "position", "min": 0.2, "max": 1.0},
        "keys": [
          {"shape": {"rect": [0, 0, 10, 10]}, "note": 60},
          {"shape": {"rect": [10, 0, 10, 10]}, "note": 62},
          {"shape": {"rect": [30, 0, 10, 10]}, "cc": 64, "channel": 2},
          {"shape": {"rect": [40, 0, 10, 10]}, "action": "octave_up"},
          {"shape": {"rect": [50, 0, 10, 10]}, "action": "octave_down"},
          {"shape": {"rect": [60, 0, 10, 10]}, "note": 120}
        ]})";
    auto k = Keyboard::from_json(text);
    EXPECT_TRUE(k.ok()) << k.error().message;
    return std::move(*k);
}

// Events match when all fields do, values within a rounding step.
bool same(const std::vector<Event>& a, const std::vector<Event>& b) {
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        Event x = a[i];
        // Takes over the other event's value so that == compares the remaining fields exactly; the
        // values themselves are compared with a tolerance on the next line.
        x.value = b[i].value;
        if (!(x == b[i]) || std::fabs(a[i].value - b[i].value) > 1e-5f)
            return false;
    }
    return true;
}

std::string show(const std::vector<Event>& events) {
    std::ostringstream os;
    for (const Event& e : events)
        os << "\n    " << e;
    return os.str();
}

// `samples` go in order to a new keyboard, and `want` is the complete list of events they must
// cause, so an extra event fails as well as a missing one.
struct Script {
    const char* name;
    const char* slide;
    std::vector<Pointer> samples;
    std::vector<Event> want;
};

TEST(Keyboard, PointerScripts) {
    // In the pressure script 0.5 to 0.50005 is a change of 0.00005 and is not sent, and 1.5 is
    // sent as 1. In the bend script x 5 to 15 is one key width and gives 2, x 25 gives 4, and y 20
    // lies below the key, so timbre stops at 0. Five octave presses stop at 4: 120 + 48 is held to
    // 127, and 60 + 48 gives 108.
    const Script scripts[] = {
        {"a press on no key starts nothing, even when it moves onto a key",
         "glissando",
         {down(1, 25, 5), move(1, 5, 5), move(1, 15, 5), up(1)},
         {}},
        {"a move or release of an unknown pointer does nothing",
         "glissando",
         {move(7, 5, 5), up(7)},
         {}},
        {"press and release at the top edge",
         "glissando",
         {down(1, 5, 0), up(1)},
         {on(60, 0, 0, 0.2f), timbre(0, 1.0f), off(0)}},
        {"pressure is sent on a change above 0.0001",
         "glissando",
         {down(1, 5, 5, 0.5f), move(1, 5, 5, 0.50005f), move(1, 5.5f, 5, 0.7f),
          move(1, 5, 5.00001f, 1.5f), up(1)},
         {on(60, 0, 0, 0.6f), timbre(0, 0.5f), pressure(0, 0.5f), pressure(0, 0.7f),
          pressure(0, 1.0f), off(0)}},
        {"none: sliding off ends the note, sliding back starts nothing",
         "none",
         {down(1, 5, 5), move(1, 15, 5), move(1, 5, 5), move(1, 25, 5), up(1)},
         {on(60, 0, 0, 0.6f), timbre(0, 0.5f), off(0)}},
        {"glissando: from key to key, into a gap, over controller and octave keys, back",
         "glissando",
         {down(1, 5, 2.5f), move(1, 15, 5, 0.3f), move(1, 25, 5), move(1, 35, 5), move(1, 45, 5),
          move(1, 5, 7.5f), up(1)},
         {on(60, 0, 0, 0.4f), timbre(0, 0.75f), off(0), on(62, 0, 1, 0.6f), timbre(1, 0.5f),
          pressure(1, 0.3f), off(1), on(60, 0, 2, 0.8f), timbre(2, 0.25f), off(2)}},
        {"bend: the note follows the pointer anywhere and never ends by sliding",
         "bend",
         {down(1, 5, 5), move(1, 15, 5), move(1, 15.00001f, 5), move(1, 25, 8), move(1, -5, 20),
          up(1)},
         {on(60, 0, 0, 0.6f), timbre(0, 0.5f), bend(0, 2.0f), bend(0, 4.0f), timbre(0, 0.2f),
          bend(0, -2.0f), timbre(0, 0.0f), off(0)}},
        {"octave keys: five presses up play note 120 as 127",
         "glissando",
         {down(1, 45, 5), up(1), down(1, 45, 5), up(1), down(1, 45, 5), up(1), down(1, 45, 5),
          up(1), down(1, 45, 5), move(1, 5, 5), up(1), down(1, 65, 0), down(2, 5, 0)},
         {on(127, 0, 0, 0.2f), timbre(0, 1.0f), on(108, 0, 1, 0.2f), timbre(1, 1.0f)}},
        {"octave keys: the shift stops at -4",
         "glissando",
         {down(1, 55, 5), down(1, 55, 5), down(1, 55, 5), down(1, 55, 5), down(1, 55, 5),
          down(1, 5, 0)},
         {on(12, 0, 0, 0.2f), timbre(0, 1.0f)}},
        {"a controller key holds 1 until release, whatever the pointer does",
         "glissando",
         {down(1, 35, 5, 0.9f), move(1, 5, 5, 0.1f), move(1, 25, 5), up(1)},
         {cc(2, 64, 1.0f), cc(2, 64, 0.0f)}},
        {"two pointers keep their own notes",
         "glissando",
         {down(1, 5, 5), down(2, 15, 5), up(1), move(2, 16, 5), up(2)},
         {on(60, 0, 0, 0.6f), timbre(0, 0.5f), on(62, 0, 1, 0.6f), timbre(1, 0.5f), off(0),
          off(1)}},
        {"a second Down of the same pointer ends its first touch",
         "glissando",
         {down(1, 5, 5), down(1, 15, 5), up(1), up(1)},
         {on(60, 0, 0, 0.6f), timbre(0, 0.5f), off(0), on(62, 0, 1, 0.6f), timbre(1, 0.5f),
          off(1)}},
        {"a second Down onto no key ends the touch and keeps none",
         "glissando",
         {down(1, 35, 5), down(1, 25, 5), move(1, 5, 5), up(1)},
         {cc(2, 64, 1.0f), cc(2, 64, 0.0f)}},
    };
    for (const Script& s : scripts) {
        // A new keyboard for each script, since the octave shift, the next id and held touches
        // would carry over.
        Keyboard k = fixture(s.slide);
        std::vector<Event> out;
        for (const Pointer& p : s.samples)
            k.touch(p, out);
        EXPECT_TRUE(same(out, s.want))
            << s.name << "\n  got:" << show(out) << "\n  want:" << show(s.want);
    }
}

TEST(Keyboard, OctaveShiftAndTouchesAfterScripts) {
    Keyboard k = fixture("glissando");
    std::vector<Event> out;
    // One press more than the shift allows, so the last must leave it at 4.
    for (int i = 0; i < 5; ++i) {
        k.touch(down(1, 45, 5), out);
        k.touch(up(1), out);
    }
    EXPECT_EQ(k.octave, 4);
    k.touch(down(1, 45, 5), out); // an octave key is held but sounds nothing
    k.touch(move(1, 5, 5), out);
    ASSERT_EQ(k.touches.size(), 1u);
    // The pointer now lies over the first key, but the touch still belongs to key 3, the octave
    // key. That is what keeps the slide from starting a note.
    EXPECT_EQ(k.touches[0].key, 3u);
    EXPECT_TRUE(out.empty());
}

TEST(Keyboard, TouchesAreRemovedBySwappingInTheLast) {
    Keyboard k = fixture("glissando");
    std::vector<Event> out;
    k.touch(down(1, 5, 5), out);
    k.touch(down(2, 15, 5), out);
    k.touch(down(3, 35, 5), out);
    // The list 1, 2, 3 becomes 3, 2: the last touch fills the gap instead of the others moving up.
    k.touch(up(1), out);
    ASSERT_EQ(k.touches.size(), 2u);
    EXPECT_EQ(k.touches[0].pointer, 3u);
    EXPECT_EQ(k.touches[1].pointer, 2u);
    // Pointer 3 holds a controller key, so this move sends nothing, yet the touch is still taken
    // out and pushed back, which turns 3, 2 into 2, 3.
    k.touch(move(3, 36, 5), out); // a moved touch goes to the end
    EXPECT_EQ(k.touches[1].pointer, 3u);
}

TEST(Keyboard, ReleaseAllEndsEveryTouchAndKeepsWhatTheListHeld) {
    Keyboard k = fixture("glissando");
    // An event that was in the list beforehand; the keyboard may append but must not clear.
    std::vector<Event> out{cc(0, 1, 0.5f)};
    // With no touches held, nothing is added.
    k.release_all(out);
    EXPECT_EQ(out.size(), 1u);
    k.touch(down(1, 5, 5), out);
    k.touch(down(2, 35, 5), out);
    k.touch(down(3, 15, 5), out);
    // Drops the events of the three presses, so that what follows the first entry comes from the
    // release alone.
    out.resize(1);
    k.release_all(out);
    // Pointer 1 goes first; pointer 3 is then moved to the front and ends note 1, and pointer 2
    // comes last with its controller's 0.
    EXPECT_TRUE(same(out, {cc(0, 1, 0.5f), off(0), off(1), cc(2, 64, 0.0f)})) << show(out);
    EXPECT_TRUE(k.touches.empty());
}

TEST(Keyboard, NoteIdsWrap) {
    Keyboard k = fixture("glissando");
    // The next note takes the highest id and the one after it takes 0. Wrapping is defined for
    // unsigned numbers, so no special case is needed.
    k.next_id = 0xffffffffu;
    std::vector<Event> out;
    k.touch(down(1, 5, 0), out);
    // Same pointer without a release between, so the first note must end before the second starts.
    k.touch(down(1, 15, 0), out);
    EXPECT_TRUE(same(out, {on(60, 0, 0xffffffffu, 0.2f), timbre(0xffffffffu, 1.0f),
                           off(0xffffffffu), on(62, 0, 0, 0.2f), timbre(0, 1.0f)}))
        << show(out);
    EXPECT_EQ(k.next_id, 1u);
}

TEST(Keyboard, HitTest) {
    // A U shape: the notch between x 10 and 20 is open downward from y 10.
    auto k = Keyboard::from_json(R"({"name": "T", "size": [100, 100], "keys": [
        {"shape": {"polygon": [[0, 0], [30, 0], [30, 30], [20, 30], [20, 10], [10, 10], [10, 30], [0, 30]]}, "note": 1},
        {"shape": {"rect": [50, 50, 10, 10]}, "note": 2},
        {"shape": {"rect": [55, 55, 10, 10]}, "note": 3}]})");
    ASSERT_TRUE(k.ok()) << k.error().message;
    // At (15, 20) a ray to the right crosses the edges at x 20 and x 30, an even count, so the
    // notch is outside; at (15, 9.9) it crosses only x 30. The rect cases pin the edges: (50, 50)
    // is inside, while x 60 and y 60 are not. (57, 57) lies in both rects and goes to the later
    // key.
    const struct {
        float x, y;
        std::optional<std::size_t> key;
    } cases[] = {
        {5, 20, 0},
        {15, 20, std::nullopt},
        {15, 9.9f, 0},
        {15, 10, std::nullopt},
        {15, 0, 0},
        {25, 29.9f, 0},
        {31, 5, std::nullopt},
        {50, 50, 1},
        {60, 52, std::nullopt},
        {52, 60, std::nullopt},
        {59.9f, 54, 1},
        {57, 57, 2},
        {64.9f, 64.9f, 2},
        {65, 60, std::nullopt},
        {49.9f, 50, std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(k->key_at(c.x, c.y), c.key) << c.x << ", " << c.y;

    // The Piano's black keys lie over its white keys.
    const auto piano = Keyboard::from_json(keyboards::LAYOUTS[0].json);
    ASSERT_TRUE(piano.ok());
    // The same x at two heights gives two notes. This needs the black keys to come later in the
    // layout, as key_at takes the last key that holds the point.
    EXPECT_EQ(piano->def.keys[*piano->key_at(25, 50)].note, 37);
    EXPECT_EQ(piano->def.keys[*piano->key_at(25, 150)].note, 36);
}

TEST(Keyboard, IsomorphicBendsTwoSemitonesPerKeyWidth) {
    auto k = Keyboard::from_json(keyboards::LAYOUTS[1].json);
    ASSERT_TRUE(k.ok());
    std::vector<Event> out;
    k->touch(down(1, 17.32f, 170), out);
    // Moves by one key width at the same height, so timbre is sent once and not again. The bend
    // continues the first note instead of starting one on the next key.
    k->touch(move(1, 17.32f + 34.64f, 170), out);
    k->touch(up(1), out);
    EXPECT_TRUE(same(out, {on(36, 0, 0, 0.675f), timbre(0, 0.5f), bend(0, 2.0f), off(0)}))
        << show(out);
}

TEST(Keyboard, DrumpadVelocityByPosition) {
    // "pressure" mode with a pointer that reports none falls back on the position.
    std::string pressure_mode(keyboards::LAYOUTS[2].json);
    const std::string from = R"("mode": "position")";
    // Changes the mode and keeps the layout's own min and max, so both texts must give the same
    // values.
    pressure_mode.replace(pressure_mode.find(from), from.size(), R"("mode": "pressure")");
    for (const std::string_view text :
         {keyboards::LAYOUTS[2].json, std::string_view(pressure_mode)}) {
        auto k = Keyboard::from_json(text);
        ASSERT_TRUE(k.ok()) << k.error().message;
        std::vector<Event> out;
        k->touch(down(1, 10, 312), out);          // top edge of the Kick pad
        // The bottom edge itself is outside the pad, so the sample stays a little above it and the
        // velocity only comes close to 1; hence the wider tolerance below.
        k->touch(down(2, 10, 312 + 95.99f), out); // just above its bottom edge
        // One note-on per press and nothing more: no timbre, and no pressure because the pointers
        // report none.
        ASSERT_EQ(out.size(), 2u);
        EXPECT_EQ(out[0].channel, 9);
        EXPECT_EQ(out[0].key, 36);
        EXPECT_FLOAT_EQ(out[0].value, 0.4f);
        EXPECT_NEAR(out[1].value, 1.0f, 1e-3f);
    }
}

TEST(Keyboard, VelocityModes) {
    // The press is at half height, so position gives 0.5. With min 0.5 and max 0 the velocity
    // falls with depth: 0.5 - 0.25 = 0.25. Pressure 0.5 in 0.2 to 0.6 gives 0.4, and so does a
    // missing pressure through the position. Fixed 3 and pressure 2 both end at 1.
    const struct {
        const char* velocity;
        std::optional<float> pressure;
        float want;
    } cases[] = {
        {R"({"mode": "fixed", "value": 0.7})", 0.1f, 0.7f},
        {R"({"mode": "fixed", "value": 3})", std::nullopt, 1.0f},
        {R"({"mode": "position", "min": 0.5, "max": 0.0})", std::nullopt, 0.25f},
        {R"({"mode": "pressure", "min": 0.2, "max": 0.6})", 0.5f, 0.4f},
        {R"({"mode": "pressure", "min": 0.0, "max": 1.0})", 2.0f, 1.0f},
        {R"({"mode": "pressure", "min": 0.2, "max": 0.6})", std::nullopt, 0.4f},
    };
    for (const auto& c : cases) {
        // "pressure": false turns off pressure events but not the use of pressure for velocity, so
        // a single note-on is left to look at.
        auto k = Keyboard::from_json(
            std::string(R"({"name": "T", "size": [10, 10], "pressure": false, "velocity": )") +
            c.velocity + R"(, "keys": [{"shape": {"rect": [0, 0, 10, 10]}, "note": 1}]})");
        ASSERT_TRUE(k.ok()) << k.error().message;
        std::vector<Event> out;
        k->touch(down(1, 5, 5, c.pressure), out);
        ASSERT_EQ(out.size(), 1u) << c.velocity;
        EXPECT_NEAR(out[0].value, c.want, 1e-6f) << c.velocity;
    }
}

TEST(Keyboard, TouchAllocatesNothingAfterWarmUp) {
    Keyboard k = fixture("glissando");
    std::vector<Event> out;
    // Room for far more than the ten events of one run, so growth of the caller's list is not
    // counted against the keyboard.
    out.reserve(64);
    // Passes through press, controller, glissando, gap and release, and ends with no touch held,
    // so a second run meets the same state.
    const auto script = [&] {
        k.touch(down(1, 5, 5, 0.5f), out);
        k.touch(down(2, 35, 5), out);
        k.touch(move(1, 15, 6, 0.6f), out);
        k.touch(move(1, 25, 6), out);
        k.touch(up(1), out);
        k.touch(up(2), out);
        // clear() keeps the capacity for the next run.
        out.clear();
    };
    // The first run lets the touch list grow to its two entries; the second must then manage
    // without the heap.
    script();
    EXPECT_NO_HEAP(script());
}

} // namespace
