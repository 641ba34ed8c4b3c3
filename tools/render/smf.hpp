/*
 * Turns the bytes of a MIDI file into timed channel messages in two passes. The first walks the
 * chunks and gathers tempo changes and channel messages from all tracks into one list, stamped
 * with absolute ticks. The second sorts that list and adds up seconds under the tempo in force. A
 * failed read sticks in its Reader, so several fields can be read before ok is checked.
 */
#pragma once

// Reading a Standard MIDI File (format 0 or 1) into timed channel messages.
// Tempo changes (from any track) turn ticks into seconds; system exclusive and
// other meta events are skipped. Every read is bounds-checked: a damaged file
// gives an error, never a read outside its bytes.

#include "render/events.hpp"

#include "rovivev/result.hpp"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace kel_render {

namespace smf_detail {

struct Reader {
    std::span<const std::uint8_t> bytes;
    std::size_t pos = 0;
    bool ok = true;

    // pos never passes the end, so the subtraction can't wrap, where pos + n could for a large n.
    bool left(std::size_t n) const { return ok && bytes.size() - pos >= n; }
    std::uint8_t u8() {
        if (!left(1)) {
            ok = false;
            return 0;
        }
        return bytes[pos++];
    }
    std::uint32_t be(std::size_t n) {
        std::uint32_t v = 0;
        for (std::size_t i = 0; i < n; ++i)
            v = v << 8 | u8();
        return v;
    }
    // A variable-length quantity: at most four bytes.
    std::uint32_t vlq() {
        std::uint32_t v = 0;
        for (int i = 0; i < 4; ++i) {
            std::uint8_t b = u8();
            // Seven bits a byte, high part first: 0x81 0x48 gives 1 * 128 + 72 = 200.
            v = v << 7 | (b & 0x7F);
            if ((b & 0x80) == 0)
                return v;
        }
        ok = false;
        return 0;
    }
    void skip(std::size_t n) {
        if (!left(n)) {
            ok = false;
            return;
        }
        pos += n;
    }
};

struct Raw {
    std::uint64_t tick = 0;
    std::size_t order = 0;   // file order, to keep simultaneous events in place
    std::uint32_t tempo = 0; // microseconds per quarter note; 0 for a channel message
    std::uint8_t status = 0, a = 0, b = 0;
};

inline rovivev::midi::MidiEvent channel_event(const Raw& r) {
    using rovivev::midi::MidiEvent;
    MidiEvent e;
    e.channel = r.status & 0x0F;
    e.data = r.a;
    switch (r.status & 0xF0) {
    case 0x80:
        e.kind = MidiEvent::note_off;
        e.value = static_cast<float>(r.b) / 127.0f;
        break;
    case 0x90:
        // A note-on with velocity 0 is a release, so a file can send both under one running
        // status.
        e.kind = r.b == 0 ? MidiEvent::note_off : MidiEvent::note_on;
        e.value = static_cast<float>(r.b) / 127.0f;
        break;
    case 0xA0:
        e.kind = MidiEvent::poly_pressure;
        e.value = static_cast<float>(r.b) / 127.0f;
        break;
    case 0xB0:
        e.kind = MidiEvent::controller;
        e.value = static_cast<float>(r.b) / 127.0f;
        break;
    case 0xC0:
        e.kind = MidiEvent::program;
        break;
    case 0xD0:
        e.kind = MidiEvent::channel_pressure;
        e.data = 0;
        e.value = static_cast<float>(r.a) / 127.0f;
        break;
    default: // 0xE0
        e.kind = MidiEvent::pitch_bend;
        e.data = 0;
        // Fourteen bits centred on 8192, the low seven in a: a = 0, b = 64 gives 0, both 0 give
        // -1, both 127 give 8191 / 8192.
        e.value = static_cast<float>(static_cast<int>(r.a | r.b << 7) - 8192) / 8192.0f;
        break;
    }
    return e;
}

} // namespace smf_detail

inline rovivev::Result<std::vector<Timed>, std::string>
parse_smf(std::span<const std::uint8_t> file) {
    using namespace smf_detail;
    Reader in{file};
    if (in.be(4) != 0x4D546864 || !in.ok) // "MThd"
        return rovivev::fail(std::string("not a Standard MIDI File"));
    const std::uint32_t header = in.be(4);
    const std::uint32_t format = in.be(2);
    const std::uint32_t tracks = in.be(2);
    const std::uint32_t division = in.be(2);
    if (!in.ok || header < 6 || format > 1 || division == 0)
        return rovivev::fail(std::string("unsupported MIDI file header"));
    in.skip(header - 6);

    std::vector<Raw> raw;
    // t counts only MTrk chunks. Each pass takes at least the eight bytes of a chunk head or
    // fails, so the loop ends even when the header's count is too high.
    for (std::uint32_t t = 0; t < tracks;) {
        const std::uint32_t id = in.be(4);
        const std::uint32_t length = in.be(4);
        if (!in.ok || !in.left(length))
            return rovivev::fail("track " + std::to_string(t + 1) + " is cut short");
        if (id != 0x4D54726B) { // not "MTrk": an unknown chunk
            in.skip(length);
            continue;
        }
        ++t;
        // The track reads from its own slice, so a damaged event can't run into the next chunk.
        Reader track{file.subspan(in.pos, length)};
        in.skip(length);
        std::uint64_t tick = 0;
        std::uint8_t running = 0;
        while (track.ok && track.pos < track.bytes.size()) {
            tick += track.vlq();
            std::uint8_t status = track.u8();
            if (status == 0xFF) {
                const std::uint8_t type = track.u8();
                const std::uint32_t len = track.vlq();
                if (type == 0x51 && len == 3) {
                    Raw r;
                    r.tick = tick;
                    r.order = raw.size();
                    r.tempo = track.be(3);
                    // A tempo of 0 is dropped: the second pass would take it for a channel
                    // message.
                    if (r.tempo != 0)
                        raw.push_back(r);
                } else {
                    track.skip(len);
                }
                if (type == 0x2F)
                    break;
                continue;
            }
            if (status == 0xF0 || status == 0xF7) {
                track.skip(track.vlq());
                continue;
            }
            std::uint8_t first;
            // A byte below 0x80 is already the first data byte, under the last channel status: in
            // 90 3C 64 00 3E 64, 3E is a key under 90.
            if (status & 0x80) {
                running = status;
                first = track.u8();
            } else {
                if (running == 0)
                    return rovivev::fail("track " + std::to_string(t) +
                                         ": data without a status byte");
                first = status;
                status = running;
            }
            Raw r;
            r.tick = tick;
            r.order = raw.size();
            r.status = status;
            r.a = first & 0x7F;
            const std::uint8_t kind = status & 0xF0;
            // Program change and channel pressure carry one data byte; reading a second would eat
            // the next delta time.
            if (kind != 0xC0 && kind != 0xD0)
                r.b = track.u8() & 0x7F;
            raw.push_back(r);
        }
        // An event cut off midway may already be in raw; failing here discards it with the rest.
        if (!track.ok)
            return rovivev::fail("track " + std::to_string(t) + " is damaged");
    }

    // At equal ticks a program change written before a note stays before it, and the later of two
    // tempos stays in force.
    std::stable_sort(raw.begin(), raw.end(), [](const Raw& x, const Raw& y) {
        return x.tick < y.tick || (x.tick == y.tick && x.order < y.order);
    });
    // Ticks to seconds: by the tempo in force, or by SMPTE frames.
    const bool smpte = (division & 0x8000) != 0;
    double smpte_tick = 0.0;
    if (smpte) {
        // The high byte is a negative frame rate: 0xE728 gives 25 frames of 40 ticks, so a tick
        // lasts 1 ms.
        const int fps = -static_cast<int>(static_cast<std::int8_t>(division >> 8));
        const int per_frame = static_cast<int>(division & 0xFF);
        if (fps <= 0 || per_frame == 0)
            return rovivev::fail(std::string("unsupported MIDI time division"));
        smpte_tick = 1.0 / (fps * per_frame);
    }
    double seconds = 0.0;
    std::uint64_t at = 0;
    // Until the first tempo change a quarter note lasts 0.5 s, which is 120 BPM.
    double tick_seconds = smpte ? smpte_tick : 0.5 / static_cast<double>(division);
    std::vector<Timed> events;
    for (const Raw& r : raw) {
        // Time since the last entry is counted before a new tempo takes over: with division 480
        // and tempo 1000000 at tick 960, tick 1440 falls at 1.0 + 1.0 = 2.0 s. The sort keeps
        // r.tick - at from wrapping.
        seconds += static_cast<double>(r.tick - at) * tick_seconds;
        at = r.tick;
        if (r.tempo != 0) {
            if (!smpte)
                tick_seconds = static_cast<double>(r.tempo) * 1e-6 / static_cast<double>(division);
            continue;
        }
        Timed e;
        e.seconds = seconds;
        e.event = channel_event(r);
        events.push_back(e);
    }
    return events;
}

} // namespace kel_render
