#pragma once

// The runtime of an on-screen keyboard: pointer samples in layout units go in,
// note, expression and controller events come out. It knows nothing of drawing.

#include "keyboards/definition.hpp"
#include "keyboards/event.hpp"

#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <string_view>
#include <vector>

namespace keyboards {

enum class Phase : std::uint8_t { Down, Move, Up };

// One pointer sample.
struct Pointer {
    std::uint64_t id = 0;
    Point pos; // layout units, y downward
    Phase phase = Phase::Down;
    std::optional<float> pressure; // when the device reports one
};

// A pointer that is down on the keyboard.
struct Touch {
    std::uint64_t pointer = 0;
    std::optional<std::size_t> key;    // the key it is on
    std::optional<std::uint32_t> note; // id of the note it sounds
    std::size_t note_key = 0;          // that note's key, while `note` is set
    std::optional<std::size_t> cc_key;
    float x0 = 0.0f; // x where the sounding note (or the touch) started
    // Last values sent for the note; NaN while unset, so any first value differs.
    float last_bend = unset;
    float last_timbre = unset;
    float last_pressure = unset;

    static constexpr float unset = std::numeric_limits<float>::quiet_NaN();
};

class Keyboard {
public:
    KeyboardDef def;
    std::vector<Touch> touches; // unordered
    std::uint32_t next_id = 0;  // numbers notes; wraps
    std::int8_t octave = 0;     // -4..4

    Keyboard() = default;
    explicit Keyboard(KeyboardDef d) : def(std::move(d)) {}

    // Reads and checks a definition and makes a fresh runtime for it.
    static rovivev::Result<Keyboard, Error> from_json(std::string_view text);

    // The one entry for pointer input; appends to `out`, never clears it.
    void touch(const Pointer& p, std::vector<Event>& out);
    // Ends every touch.
    void release_all(std::vector<Event>& out);
    // The key under a point, trying the last key first.
    std::optional<std::size_t> key_at(float x, float y) const;

    void up(std::uint64_t pointer, std::vector<Event>& out);
    void start_note(Touch& t, std::size_t key, const Pointer& p, std::vector<Event>& out);
    void expression(Touch& t, const Pointer& p, std::vector<Event>& out);

private:
    void down(const Pointer& p, std::vector<Event>& out);
    void move(const Pointer& p, std::vector<Event>& out);
    std::uint8_t channel_of(const Key& k) const { return k.channel.value_or(def.channel); }
};

} // namespace keyboards
