#pragma once

// The render tool's note script: one event per line,
//
//     <seconds> on <key> [<velocity 0..1>] [ch <channel>]
//     <seconds> off <key> [ch <channel>]
//     <seconds> cc <controller> <value 0..1> [ch <channel>]
//     <seconds> bend <value -1..1> [ch <channel>]
//     <seconds> pressure <value 0..1> [ch <channel>]
//     <seconds> program <number> [ch <channel>]
//     <seconds> dial <macro 0..15> <value 0..1>
//
// Empty lines and text after '#' are ignored. A value past its range is taken
// at the range's nearest end, as the engine takes it.

#include "render/events.hpp"

#include "rovivev/result.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace kel_render {

namespace script_detail {

inline bool number(const std::string& word, double& out) {
    std::istringstream in(word);
    in >> out;
    return in && in.eof() && std::isfinite(out);
}

inline bool whole(const std::string& word, long lo, long hi, long& out) {
    double d = 0.0;
    if (!number(word, d) || d != std::floor(d) || d < static_cast<double>(lo) ||
        d > static_cast<double>(hi))
        return false;
    out = static_cast<long>(d);
    return true;
}

// Cut to the range first: a number past what a float holds would otherwise
// play as an infinite value.
inline float within(double value, double lo, double hi) {
    return static_cast<float>(std::clamp(value, lo, hi));
}

} // namespace script_detail

inline rovivev::Result<std::vector<Timed>, std::string> parse_script(std::string_view text) {
    using namespace script_detail;
    using rovivev::midi::MidiEvent;
    std::vector<Timed> events;
    std::istringstream lines{std::string(text)};
    std::string line;
    for (int line_number = 1; std::getline(lines, line); ++line_number) {
        if (auto hash = line.find('#'); hash != std::string::npos)
            line.erase(hash);
        std::istringstream in(line);
        std::vector<std::string> words;
        for (std::string w; in >> w;)
            words.push_back(w);
        if (words.empty())
            continue;
        auto fail = [&](const std::string& why) {
            return rovivev::fail("line " + std::to_string(line_number) + ": " + why);
        };

        // An optional channel at the end.
        long channel = 0;
        if (words.size() >= 2 && words[words.size() - 2] == "ch") {
            if (!whole(words.back(), 0, 15, channel))
                return fail("the channel must be 0 to 15");
            words.resize(words.size() - 2);
        }
        Timed e;
        if (words.size() < 2 || !number(words[0], e.seconds) || e.seconds < 0.0)
            return fail("expected a time in seconds and a command");
        e.event.channel = static_cast<std::uint8_t>(channel);
        const std::string& command = words[1];
        const std::size_t args = words.size() - 2;
        double value = 0.0;
        long n = 0;
        if (command == "on" || command == "off") {
            if (args < 1 || args > 2 || !whole(words[2], 0, 127, n))
                return fail("'" + command + "' takes a key 0 to 127 and an optional velocity");
            value = command == "on" ? 0.8 : 0.0;
            if (args == 2 && (!number(words[3], value) || value < 0.0 || value > 1.0))
                return fail("the velocity must be 0 to 1");
            e.event.kind = command == "on" ? MidiEvent::note_on : MidiEvent::note_off;
            e.event.data = static_cast<std::uint8_t>(n);
        } else if (command == "cc") {
            if (args != 2 || !whole(words[2], 0, 127, n) || !number(words[3], value))
                return fail("'cc' takes a controller 0 to 127 and a value");
            e.event.kind = MidiEvent::controller;
            e.event.data = static_cast<std::uint8_t>(n);
        } else if (command == "bend" || command == "pressure") {
            if (args != 1 || !number(words[2], value))
                return fail("'" + command + "' takes a value");
            e.event.kind = command == "bend" ? MidiEvent::pitch_bend : MidiEvent::channel_pressure;
        } else if (command == "program") {
            if (args != 1 || !whole(words[2], 0, 127, n))
                return fail("'program' takes a number 0 to 127");
            e.event.kind = MidiEvent::program;
            e.event.data = static_cast<std::uint8_t>(n);
        } else if (command == "dial") {
            if (args != 2 || !whole(words[2], 0, 15, n) || !number(words[3], value))
                return fail("'dial' takes a macro 0 to 15 and a value");
            e.kind = Timed::Kind::dial;
            e.dial = static_cast<std::size_t>(n);
        } else {
            return fail("unknown command '" + command + "'");
        }
        e.event.value = within(value, command == "bend" ? -1.0 : 0.0, 1.0);
        e.value = e.event.value;
        events.push_back(e);
    }
    sort_by_time(events);
    return events;
}

} // namespace kel_render
