#!/usr/bin/env python3
"""Writes the seed MIDI files of fuzz_smf (fuzz/corpus/smf/).

Run from the repository root after a change of the files below:

    fuzz/seed_scripts/smf.py

Each file is a Standard MIDI File as sequencers write them: format 0 and 1,
running status, note-offs as velocity 0, every kind of channel message, system
exclusive messages whole and in packets, meta events of every common type, a
tempo map, SMPTE time, a longer header, an empty track and a chunk of an
unknown kind. (phrase.mid beside them is the render tool's test file.)
"""

import os
import struct

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
OUT = os.path.join(ROOT, "fuzz", "corpus", "smf")


def vlq(n):
    out = [n & 0x7F]
    n >>= 7
    while n:
        out.insert(0, 0x80 | (n & 0x7F))
        n >>= 7
    return bytes(out)


def chunk(tag, data):
    return tag + struct.pack(">I", len(data)) + data


def header(fmt, tracks, division, extra=b""):
    return chunk(b"MThd", struct.pack(">HHH", fmt, tracks, division) + extra)


class Track:
    def __init__(self):
        self.data = bytearray()

    def event(self, delta, *payload):
        self.data += vlq(delta) + bytes(payload)
        return self

    def meta(self, delta, kind, body):
        self.data += vlq(delta) + bytes([0xFF, kind]) + vlq(len(body)) + body
        return self

    def sysex(self, delta, status, body):
        self.data += vlq(delta) + bytes([status]) + vlq(len(body)) + body
        return self

    def tempo(self, delta, bpm):
        return self.meta(delta, 0x51, struct.pack(">I", round(60_000_000 / bpm))[1:])

    def end(self, delta=0):
        return self.meta(delta, 0x2F, b"")

    def bytes(self):
        return chunk(b"MTrk", bytes(self.data))


def format0_running_status():
    t = Track()
    t.meta(0, 0x03, b"Lead")
    t.meta(0, 0x58, bytes([4, 2, 24, 8]))
    t.meta(0, 0x59, bytes([0xFE, 0]))  # two flats, major
    t.tempo(0, 100)
    t.event(0, 0xC0, 81)
    t.event(0, 0xB0, 7, 100)
    t.event(0, 10, 64)  # running status: pan
    t.event(0, 0x90, 60, 96)
    t.event(48, 64, 90)  # running status: more notes
    t.event(48, 67, 84)
    t.event(48, 60, 0)  # velocity 0 ends a note
    t.event(0, 64, 0)
    t.event(0, 67, 0)
    t.event(0, 0xE0, 0x00, 0x50)
    t.event(24, 0x00, 0x60)  # running status: bend
    t.event(24, 0x00, 0x40)
    t.event(0, 0xA0, 72, 40)
    t.event(0, 0xD0, 70)
    t.event(12, 50)  # running status: pressure has one data byte
    t.event(0, 0x90, 72, 110)
    t.event(96, 0x80, 72, 64)  # a note-off with its release velocity
    t.end()
    return header(0, 1, 96) + t.bytes()


def format1_tempo_map():
    conductor = Track()
    conductor.meta(0, 0x03, b"Tempo")
    conductor.meta(0, 0x58, bytes([3, 2, 24, 8]))
    conductor.tempo(0, 90)
    conductor.meta(0, 0x06, b"Verse")
    conductor.tempo(1440, 120)
    conductor.meta(0, 0x06, b"Chorus")
    conductor.tempo(1440, 72.5)
    conductor.end()

    bass = Track()
    bass.meta(0, 0x03, b"Bass")
    bass.meta(0, 0x20, bytes([1]))  # channel prefix
    bass.event(0, 0xC1, 33)
    for i, key in enumerate([36, 36, 43, 41, 36, 48, 46, 43] * 3):
        bass.event(0 if i == 0 else 60, 0x91, key, 100)
        bass.event(420, 0x91, key, 0)
    bass.end()

    drums = Track()
    drums.meta(0, 0x03, b"Drums")
    for bar in range(6):
        for beat in range(3):
            drums.event(0 if bar == beat == 0 else 240, 0x99, 36 if beat == 0 else 42, 120)
            drums.event(240, 0x89, 36 if beat == 0 else 42, 0)
    drums.event(0, 0xB9, 123, 0)  # all notes off
    drums.end()
    return header(1, 3, 480) + conductor.bytes() + bass.bytes() + drums.bytes()


def sysex_and_meta():
    t = Track()
    t.meta(0, 0x00, struct.pack(">H", 0))  # sequence number
    t.meta(0, 0x01, b"seed: system exclusive and meta events")
    t.meta(0, 0x02, b"(c) nobody")
    t.meta(0, 0x04, b"Piano")
    t.meta(0, 0x54, bytes([0x60, 0, 0, 0, 0]))  # SMPTE offset
    t.sysex(0, 0xF0, bytes([0x7E, 0x7F, 0x09, 0x01, 0xF7]))  # general MIDI on
    t.sysex(10, 0xF0, bytes([0x43, 0x10, 0x4C]))  # a message in packets
    t.sysex(5, 0xF7, bytes([0x00, 0x00, 0x7E, 0x00]))
    t.sysex(5, 0xF7, bytes([0xF7]))
    t.sysex(0, 0xF7, bytes([0xF8]))  # an escape: a timing clock
    t.event(0, 0x92, 62, 80)
    t.meta(30, 0x05, b"la")
    t.event(30, 0x92, 62, 0)
    t.meta(0, 0x7F, bytes([0x00, 0x00, 0x41, 0x01]))  # sequencer-specific
    t.meta(0, 0x09, b"Port A")
    t.event(0, 0xB2, 64, 127)
    t.event(60, 0xB2, 64, 0)
    t.end()
    return header(0, 1, 120) + t.bytes()


def smpte_time():
    t = Track()
    t.event(0, 0x90, 57, 100)
    t.event(40, 0x90, 57, 0)  # one frame at 25 frames of 40 ticks
    t.event(0, 0x90, 60, 100)
    t.tempo(0, 140)  # SMPTE time ignores the tempo
    t.event(1000, 0x80, 60, 0)
    t.end()
    return header(0, 1, 0xE728) + t.bytes()


def longer_header_and_unknown_chunk():
    notes = Track()
    notes.event(0, 0x93, 48, 64)
    notes.event(192, 0x83, 48, 64)
    notes.end()
    tempo = Track().tempo(0, 132).end()
    return (header(1, 3, 192, extra=b"\x00\x00") + chunk(b"XFIH", b"\x01\x02\x03\x04") +
            tempo.bytes() + chunk(b"MTrk", b"") + notes.bytes())


def main():
    os.makedirs(OUT, exist_ok=True)
    for write in [format0_running_status, format1_tempo_map, sysex_and_meta, smpte_time,
                  longer_header_and_unknown_chunk]:
        with open(os.path.join(OUT, write.__name__ + ".mid"), "wb") as f:
            f.write(write())


if __name__ == "__main__":
    main()
