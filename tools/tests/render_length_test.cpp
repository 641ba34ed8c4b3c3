// How long a render may last: the tool refuses, before it plays, a length its
// WAV file can't hold at the rate or one past an hour, given with --seconds or
// set by the last event of a note script or MIDI file, and says why; an event
// past the length given falls at its end; a render without the memory for its
// samples, or for reading its note script or MIDI file, ends with a message.

#include "render/length.hpp"
#include "tool_run.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

using kel_test::run_tool;
using kel_test::ToolRun;

TEST(RenderLength, ALengthFitsAnHourAndItsWavFile) {
    const struct {
        double seconds, rate;
        bool fits;
    } cases[] = {
        {3600.0, 48000.0, true},   {3600.01, 48000.0, false},  {3600.0, 192000.0, false},
        {2796.2, 192000.0, true},  {2796.21, 192000.0, false}, {699.05, 768000.0, true},
        {699.06, 768000.0, false}, {700.0, 768000.0, false},   {0.0, 768000.0, true},
    };
    for (const auto& c : cases) {
        const auto why = kel_render::length_problem(c.seconds, c.rate);
        EXPECT_EQ(!why, c.fits) << c.seconds << " s at " << c.rate << " Hz: " << why.value_or("");
        if (c.fits) {
            EXPECT_LE(kel_render::frames_of(c.seconds, c.rate),
                      kel_render::wav_max_frames(kel_render::render_channels));
        }
    }
}

class RenderLengthTool : public ::testing::Test {
protected:
    kel_test::TempDir dir;

    std::string file(const char* name, const std::string& bytes) {
        std::ofstream(dir.path() / name, std::ios::binary) << bytes;
        return "\"" + (dir.path() / name).string() + "\"";
    }
    std::string out() const { return "-o \"" + (dir.path() / "out.wav").string() + "\""; }
    // A MIDI file of one note 2^28 - 1 ticks in, at 96 ticks to the quarter
    // note and 120 BPM: some 1,398,101 seconds.
    static std::string far_midi() {
        const std::vector<std::uint8_t> bytes{
            'M', 'T',  'h',  'd', 0, 0, 0, 6,  0,    0,    0,    1,    0,    96,      // header
            'M', 'T',  'r',  'k', 0, 0, 0, 11, 0xFF, 0xFF, 0xFF, 0x7F, 0x90, 60, 100, // far note
            0,   0xFF, 0x2F, 0};                                                      // end
        return {bytes.begin(), bytes.end()};
    }
};

TEST_F(RenderLengthTool, ALengthPastWhatItsFileHoldsIsRefusedBeforeItPlays) {
    const struct {
        std::string args;
        std::vector<const char*> says;
    } cases[] = {
        {"--rate 768000 --seconds 700",
         {"700 seconds at 768000 hertz is more than a WAV file holds",
          "a render may last at most 699.05 seconds"}},
        {"--rate 192000 --seconds 2800", {"at 192000 hertz a render may last at most 2796.2"}},
        {"--script " + file("far.txt", "1e9 on 60\n"),
         {"the note script's last event, at 1000000000 seconds, makes the render 1000000002 "
          "seconds long (the last event + 2 s)",
          "longer than the 3600 seconds a render may last", "give the length with --seconds"}},
        {"--script " + file("far5.txt", "0 on 60\n1e5 off 60\n"),
         {"makes the render 100002 seconds long", "longer than the 3600 seconds"}},
        {"--midi " + file("far.mid", far_midi()),
         {"the MIDI file's last event, at 1398101.", "longer than the 3600 seconds",
          "give the length with --seconds"}},
        {"--rate 768000 --script " + file("near.txt", "698 on 60\n"),
         {"makes the render 700 seconds long (the last event + 2 s) at 768000 hertz",
          "more than a WAV file holds", "give the length with --seconds"}},
    };
    for (const auto& c : cases) {
        const ToolRun r = run_tool(c.args + " " + out());
        EXPECT_EQ(r.status, 1) << c.args << ": " << r.err;
        EXPECT_EQ(r.err.rfind("kel_render: ", 0), 0u) << c.args << ": " << r.err;
        for (const char* part : c.says)
            EXPECT_NE(r.err.find(part), std::string::npos)
                << c.args << " lacks " << part << ": " << r.err;
        EXPECT_FALSE(std::filesystem::exists(dir.path() / "out.wav")) << c.args;
    }
}

TEST_F(RenderLengthTool, AnEventPastTheLengthGivenFallsAtItsEnd) {
    const ToolRun r = run_tool("--seconds 0.5 --script " +
                               file("far.txt", "0 on 60\n1e300 off 60\n") + " " + out());
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(std::filesystem::file_size(dir.path() / "out.wav"),
              kel_render::wav_header_bytes + 24000u * 2u * 4u);
}

// Under a limit of 2 GiB of address space, a render of an hour at 96 kHz
// (2.6 GiB of samples) can't have its memory; a sanitizer's build, which
// can't start under the limit at all, skips.
TEST_F(RenderLengthTool, ARenderWithoutTheMemoryForItsSamplesEndsWithAMessage) {
    const std::string limit = "ulimit -v 2097152; ";
    const ToolRun small = run_tool("--seconds 0.1 " + out(), limit);
    if (small.status != 0)
        GTEST_SKIP() << "the tool doesn't start under the limit: " << small.err;
    std::filesystem::remove(dir.path() / "out.wav");
    const ToolRun r = run_tool("--rate 96000 --seconds 3600 " + out(), limit);
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_NE(r.err.find("kel_render: there isn't the memory for 3600 seconds at 96000 hertz "
                         "(2637 MiB of samples)"),
              std::string::npos)
        << r.err;
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "out.wav"));
}

// A note script of two and a half million notes (20 MB) and a MIDI file of
// 600 MB (sparse on disk) can't be read into 293 MiB of address space: each
// ends with a message that names the file, and nothing is written.
TEST_F(RenderLengthTool, ReadingWithoutTheMemoryForItEndsWithAMessage) {
    std::string script;
    for (int i = 0; i < 2'500'000; ++i)
        script += "0 on 60\n";
    const std::string midi_path = (dir.path() / "huge.mid").string();
    std::ofstream(midi_path, std::ios::binary) << far_midi();
    std::filesystem::resize_file(midi_path, 600'000'000);
    const std::string limit = "ulimit -v 300000; ";
    const struct {
        const char* what;
        std::string option, path;
    } cases[] = {
        {"a note script", "--script", (dir.path() / "huge.txt").string()},
        {"a MIDI file", "--midi", midi_path},
    };
    std::ofstream(cases[0].path, std::ios::binary) << script;
    const ToolRun small = run_tool("--seconds 0.1 " + out(), limit);
    if (small.status != 0)
        GTEST_SKIP() << "the tool doesn't start under the limit: " << small.err;
    std::filesystem::remove(dir.path() / "out.wav");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const ToolRun r = run_tool(c.option + " \"" + c.path + "\" " + out(), limit);
        EXPECT_EQ(r.status, 1) << r.err;
        EXPECT_EQ(r.err, "kel_render: there isn't the memory to read '" + c.path + "'\n");
        EXPECT_FALSE(std::filesystem::exists(dir.path() / "out.wav"));
    }
}

} // namespace
