#pragma once

// The render tool's playing: its built-in phrase, and an engine built for a
// patch rendering timed events into interleaved stereo samples. Tests render
// through the same functions.

#include "render/events.hpp"

#include "rovivev/midi.hpp"
#include "rovivev/patch/patch.hpp"
#include "rovivev/result.hpp"
#include "rovivev/synth.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <span>
#include <string>
#include <vector>

namespace kel_render {

// The dial positions the plug-in starts with (its Macro 1 and Macro 2), for
// the built-in default patch; a patch file keeps its own saved dials.
inline constexpr float start_dials[] = {0.5f, 0.3f};

// Four notes held and released, over 2.6 seconds; with `start_positions`, led by
// the plug-in's starting dial positions.
inline std::vector<Timed> built_in_phrase(bool start_positions) {
    using rovivev::midi::MidiEvent;
    std::vector<Timed> events;
    if (start_positions) {
        for (std::size_t k = 0; k < std::size(start_dials); ++k) {
            Timed e;
            e.kind = Timed::Kind::dial;
            e.dial = k;
            e.value = start_dials[k];
            events.push_back(e);
        }
    }
    auto note = [&](double on, double off, std::uint8_t key, float velocity) {
        Timed e;
        e.seconds = on;
        e.event = MidiEvent{MidiEvent::note_on, 0, key, velocity};
        events.push_back(e);
        e.seconds = off;
        e.event = MidiEvent{MidiEvent::note_off, 0, key, 0.0f};
        events.push_back(e);
    };
    note(0.0, 0.45, 57, 0.8f);
    note(0.5, 0.95, 60, 0.7f);
    note(1.0, 1.45, 64, 0.7f);
    note(1.5, 2.6, 69, 0.9f);
    sort_by_time(events);
    return events;
}

// Long enough for the last release to ring out.
inline double default_seconds(const std::vector<Timed>& events) {
    return last_time(events) + 2.0;
}

// The engine for a patch, with 32 voices: its transport runs from beat 0 at
// 120 BPM, as a host's running transport would.
inline rovivev::Result<rovivev::Synth, std::string> build_engine(rovivev::patch::Patch patch,
                                                                 double rate, std::size_t block) {
    return rovivev::Synth::build(std::move(patch), 32, block, static_cast<float>(rate));
}

// Renders `seconds` of the engine playing `events`, as interleaved stereo:
// a length and rate within bounds (render/length.hpp). Each event takes
// effect at its own frame: a block is cut where one falls. Throws
// std::bad_alloc, before it plays, when the samples don't fit in memory.
inline std::vector<float> play(rovivev::Synth& synth, const std::vector<Timed>& events, double rate,
                               std::size_t block, double seconds) {
    const auto total = static_cast<std::size_t>(std::llround(seconds * rate));
    // An event past the end, however far, falls at the end.
    auto frame_of = [&](const Timed& e) {
        return static_cast<std::size_t>(
            std::llround(std::min(e.seconds * rate, static_cast<double>(total))));
    };
    std::vector<float> left(block), right(block);
    std::vector<float> samples;
    samples.reserve(total * 2);
    rovivev::midi::MidiIn in;
    std::size_t next = 0;
    for (std::size_t pos = 0; pos < total;) {
        for (; next < events.size() && frame_of(events[next]) <= pos; ++next) {
            const Timed& e = events[next];
            if (e.kind == Timed::Kind::dial)
                synth.set_morph(e.dial, e.value);
            else
                in.handle(synth, e.event);
        }
        std::size_t n = std::min(block, total - pos);
        if (next < events.size())
            n = std::min(n, frame_of(events[next]) - pos);
        std::span<float> outs[] = {std::span<float>(left).first(n),
                                   std::span<float>(right).first(n)};
        synth.process_on({}, outs, false, nullptr);
        for (std::size_t i = 0; i < n; ++i) {
            samples.push_back(left[i]);
            samples.push_back(right[i]);
        }
        pos += n;
    }
    return samples;
}

} // namespace kel_render
