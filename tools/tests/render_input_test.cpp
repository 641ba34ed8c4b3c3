/*
 * Checks how a note script or a MIDI file becomes a list of Timed events, and how samples become a
 * WAV file. The script tests feed text straight to parse_script. The MIDI tests build their bytes
 * in memory: event adds a delta time and a message to a track, chunk puts a tag and a length
 * before it, and two_tracks joins the chunks into a good file that the damage test then cuts
 * short. The WAV tests read a written file back and look at the header fields near the size limit.
 */
#include "render/patch_file.hpp"
#include "render/script.hpp"
#include "render/smf.hpp"
#include "render/wav_out.hpp"

#include "kel_testing/temp_dir.hpp"
#include "rovivev/modules/kel/wav.hpp"

#include <gtest/gtest.h>

using kel_render::Timed;
using rovivev::midi::MidiEvent;

// The off line stands before the on line though it plays later, so a reader that kept the order of
// the lines would fail here. The four lines at 1 second must come out as written.
TEST(RenderScript, ReadsEveryCommand) {
    auto events = kel_render::parse_script("# phrase\n"
                                           "0.5 off 60 ch 2\n"
                                           "0   on 60 0.5 ch 2   # first\n"
                                           "\n"
                                           "1 cc 74 0.25\n"
                                           "1 bend -0.5\n"
                                           "1 pressure 0.75 ch 15\n"
                                           "1 program 7\n"
                                           "2 dial 3 0.4\n"
                                           "2 on 62\n");
    ASSERT_TRUE(events) << events.error();
    // Ten lines give eight events: the comment line and the blank one add none.
    ASSERT_EQ(events->size(), 8u);
    const std::vector<Timed>& e = *events;
    // Ordered by time; events of one time keep their order.
    EXPECT_EQ(e[0].event.kind, MidiEvent::note_on);
    EXPECT_EQ(e[0].event.channel, 2);
    EXPECT_EQ(e[0].event.data, 60);
    EXPECT_EQ(e[0].event.value, 0.5f);
    EXPECT_EQ(e[1].event.kind, MidiEvent::note_off);
    EXPECT_EQ(e[1].seconds, 0.5);
    EXPECT_EQ(e[2].event.kind, MidiEvent::controller);
    EXPECT_EQ(e[2].event.data, 74);
    EXPECT_EQ(e[3].event.kind, MidiEvent::pitch_bend);
    EXPECT_EQ(e[3].event.value, -0.5f);
    EXPECT_EQ(e[4].event.channel, 15);
    EXPECT_EQ(e[5].event.kind, MidiEvent::program);
    EXPECT_EQ(e[6].kind, Timed::Kind::dial);
    EXPECT_EQ(e[6].dial, 3u);
    // 0.4 has no exact binary form, so the text must round to the very float the literal does.
    EXPECT_EQ(e[6].value, 0.4f);
    EXPECT_EQ(e[7].event.value, 0.8f); // the default velocity
}

TEST(RenderScript, NamesTheLineOfAMistake) {
    struct Case {
        const char* text;
        const char* error;
    } cases[] = {
        {"0 on 60\nx on 61", "line 2: expected a time in seconds and a command"},
        {"-1 on 60", "line 1: expected a time in seconds and a command"},
        {"0 on 128", "line 1: 'on' takes a key 0 to 127 and an optional velocity"},
        {"0 on 60 1.5", "line 1: the velocity must be 0 to 1"},
        {"0 on 60 ch 16", "line 1: the channel must be 0 to 15"},
        {"0 cc 1", "line 1: 'cc' takes a controller 0 to 127 and a value"},
        {"0 dial 16 1", "line 1: 'dial' takes a macro 0 to 15 and a value"},
        {"0 hum 1", "line 1: unknown command 'hum'"},
        {"0", "line 1: expected a time in seconds and a command"},
    };
    for (const Case& c : cases) {
        auto events = kel_render::parse_script(c.text);
        ASSERT_FALSE(events) << c.text;
        EXPECT_EQ(events.error(), c.error);
    }
}

// Values play within their ranges (0 to 1, a bend from -1), as the engine
// takes them, however far past a line's number lies.
TEST(RenderScript, ValuesPastTheirRangesPlayAtTheirEnds) {
    // 1e39 and 1E62 fit a double but lie past the largest float, about 3.4e38. They must still
    // land on the end of the range rather than become infinite or be refused.
    struct Case {
        const char* line;
        float value;
    } cases[] = {
        {"0 cc 7 1.5", 1.0f},      {"0 cc 7 -0.5", 0.0f},     {"0 bend 0.25", 0.25f},
        {"0 bend -1e300", -1.0f},  {"0 pressure 1e39", 1.0f}, {"0 dial 3 1E62", 1.0f},
        {"0 dial 0 -1e39", 0.0f},
    };
    for (const Case& c : cases) {
        auto events = kel_render::parse_script(c.line);
        ASSERT_TRUE(events) << c.line << ": " << events.error();
        ASSERT_EQ(events->size(), 1u) << c.line;
        const Timed& e = events->front();
        // A dial holds its value in Timed itself, the other kinds in the MidiEvent inside it.
        EXPECT_EQ(e.kind == Timed::Kind::dial ? e.value : e.event.value, c.value) << c.line;
    }
}

namespace {

// Seven bits to a byte, highest first, with the top bit set on all but the last. It is built from
// the last byte backwards: 480 is 3 * 128 + 96, so 0x60 comes first and 0x83 goes in front. Zero
// still gives one byte.
std::vector<std::uint8_t> vlq(std::uint32_t n) {
    std::vector<std::uint8_t> out{static_cast<std::uint8_t>(n & 0x7F)};
    for (n >>= 7; n != 0; n >>= 7)
        out.insert(out.begin(), static_cast<std::uint8_t>(0x80 | (n & 0x7F)));
    return out;
}

void append(std::vector<std::uint8_t>& to, std::initializer_list<std::uint8_t> bytes) {
    to.insert(to.end(), bytes);
}

// The tag needs at least four characters. The length is big-endian and leaves out the eight bytes
// of tag and length.
void chunk(std::vector<std::uint8_t>& file, const char* tag,
           const std::vector<std::uint8_t>& data) {
    file.insert(file.end(), tag, tag + 4);
    const auto n = static_cast<std::uint32_t>(data.size());
    append(file, {static_cast<std::uint8_t>(n >> 24), static_cast<std::uint8_t>(n >> 16),
                  static_cast<std::uint8_t>(n >> 8), static_cast<std::uint8_t>(n)});
    file.insert(file.end(), data.begin(), data.end());
}

// The delta counts ticks from the previous event of the same track, not from the start.
void event(std::vector<std::uint8_t>& track, std::uint32_t delta,
           std::initializer_list<std::uint8_t> bytes) {
    std::vector<std::uint8_t> d = vlq(delta);
    track.insert(track.end(), d.begin(), d.end());
    append(track, bytes);
}

// A tempo track (120 bpm, then 60 bpm after one second) and a note track with
// running status, at 480 ticks per quarter note.
std::vector<std::uint8_t> two_tracks() {
    std::vector<std::uint8_t> tempo, notes, file;
    // 0x07A120 is 500000 microseconds per quarter note, so the 960 ticks before the next tempo
    // last one second.
    event(tempo, 0, {0xFF, 0x51, 3, 0x07, 0xA1, 0x20});
    event(tempo, 960, {0xFF, 0x51, 3, 0x0F, 0x42, 0x40});
    event(tempo, 0, {0xFF, 0x2F, 0});
    event(notes, 0, {0x90, 57, 100});
    event(notes, 480, {57, 0}); // running status, velocity 0: a note-off
    event(notes, 0, {0xF0, 2, 1, 0xF7});
    event(notes, 0, {0xB0, 1, 127});
    event(notes, 480, {0xD0, 64});
    // The low seven bits come first: 0x60 << 7 is 12288, which is 4096 above the centre of 8192,
    // half of the upward range.
    event(notes, 480, {0xE0, 0, 0x60});
    event(notes, 0, {0xFF, 0x2F, 0});
    // Format 1, two tracks, 0x01E0 = 480 ticks. The unknown chunk isn't counted as a track.
    chunk(file, "MThd", {0, 1, 0, 2, 0x01, 0xE0});
    chunk(file, "MTrk", tempo);
    chunk(file, "XTRA", {1, 2, 3}); // an unknown chunk is skipped
    chunk(file, "MTrk", notes);
    return file;
}

} // namespace

TEST(RenderMidiFile, TimesFollowTheTempoMap) {
    auto events = kel_render::parse_smf(two_tracks());
    ASSERT_TRUE(events) << events.error();
    // The tempo changes, the system exclusive message and the end marks give no events of their
    // own.
    ASSERT_EQ(events->size(), 5u);
    const std::vector<Timed>& e = *events;
    EXPECT_EQ(e[0].event.kind, MidiEvent::note_on);
    EXPECT_FLOAT_EQ(e[0].event.value, 100.0f / 127.0f);
    EXPECT_EQ(e[1].event.kind, MidiEvent::note_off);
    EXPECT_DOUBLE_EQ(e[1].seconds, 0.5);
    EXPECT_EQ(e[2].event.kind, MidiEvent::controller);
    EXPECT_EQ(e[2].event.value, 1.0f);
    EXPECT_EQ(e[3].event.kind, MidiEvent::channel_pressure);
    EXPECT_DOUBLE_EQ(e[3].seconds, 1.0);
    // After the tempo halves, 480 ticks take a second.
    EXPECT_EQ(e[4].event.kind, MidiEvent::pitch_bend);
    // Tick 1440: 960 ticks at 120 bpm take one second and the last 480 at 60 bpm another, so the
    // first track's tempo must time the second track's notes.
    EXPECT_DOUBLE_EQ(e[4].seconds, 2.0);
    EXPECT_FLOAT_EQ(e[4].event.value, 0.5f);
}

TEST(RenderMidiFile, DamagedFilesAreRefused) {
    std::vector<std::uint8_t> good = two_tracks();
    // The cuts fall inside the header's tag, right after the 14-byte header, inside the second
    // tempo event's delta, and inside the last end mark.
    for (std::size_t cut : {std::size_t{3}, std::size_t{14}, std::size_t{30}, good.size() - 2}) {
        std::vector<std::uint8_t> part(good.begin(), good.begin() + static_cast<long>(cut));
        EXPECT_FALSE(kel_render::parse_smf(part)) << cut;
    }
    std::vector<std::uint8_t> no_status, file;
    // Both bytes are below 0x80 and no message came before, so there is no running status to lend
    // them one.
    event(no_status, 0, {60, 100});
    chunk(file, "MThd", {0, 0, 0, 1, 0, 96});
    chunk(file, "MTrk", no_status);
    auto read = kel_render::parse_smf(file);
    ASSERT_FALSE(read);
    EXPECT_EQ(read.error(), "track 1: data without a status byte");
    EXPECT_FALSE(kel_render::parse_smf(std::vector<std::uint8_t>{'R', 'I', 'F', 'F'}));
}

TEST(RenderWav, TheFileReadsBack) {
    const kel_test::TempDir dir;
    const std::string path = (dir.path() / "out.wav").string();
    // 1.5 is past full scale and must come back unclipped. The total must stay even, as the file
    // has two channels.
    std::vector<float> samples{0.0f, 0.5f, -0.25f, 1.5f, 0.125f, -1.0f};
    for (int i = 0; i < 20000; ++i)
        samples.push_back(static_cast<float>(i) / 20000.0f);
    ASSERT_EQ(kel_render::write_wav(path, samples, 2, 44100), std::nullopt);
    auto bytes = kel_render::read_bytes(path);
    ASSERT_TRUE(bytes) << bytes.error();
    auto audio = rovivev::modules::kel::wav::audio(*bytes);
    ASSERT_TRUE(audio) << audio.error();
    EXPECT_EQ(audio->channels, 2u);
    EXPECT_EQ(audio->rate, 44100.0f);
    EXPECT_EQ(audio->samples, samples);
}

// The RIFF sizes count bytes in 32 bits: the longest file's fill them, and a
// frame more has no header.
TEST(RenderWav, TheLongestFileStillCountsItsBytes) {
    const std::uint64_t most = kel_render::wav_max_frames(2);
    // 50 + 536870905 * 8 is 4294967290, five below the largest 32-bit number; another eight-byte
    // frame would pass it.
    EXPECT_EQ(most, 536870905u);
    const auto header = kel_render::wav_header(most, 2, 768000);
    ASSERT_TRUE(header);
    // Reads four little-endian bytes into 64 bits, so the sums compared with it can't wrap.
    auto word = [&](std::size_t at) {
        std::uint64_t v = 0;
        for (std::size_t i = 0; i < 4; ++i)
            v |= std::uint64_t{(*header)[at + i]} << (8 * i);
        return v;
    };
    EXPECT_EQ(word(4), 50 + most * 8); // RIFF size
    EXPECT_EQ(word(46), most);         // frames in the fact chunk
    EXPECT_EQ(word(54), most * 8);     // data size
    EXPECT_FALSE(kel_render::wav_header(most + 1, 2, 768000));
    // Cut to 32 bits this count would be zero and pass for an empty file.
    EXPECT_FALSE(kel_render::wav_header(std::uint64_t{1} << 32, 2, 768000));
}
