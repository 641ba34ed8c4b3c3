/*
 * Checks the WAV reader at three depths: wav::sample decodes one value, wav::audio a whole file
 * into interleaved floats of at most two channels, and wav::frames cuts the first channel into
 * wavetable cycles. The files are byte vectors put together in memory by the kel_test helpers,
 * which can also declare sizes that do not match the content. A result holds either the decoded
 * data or a message, and the tests compare the messages word for word, so rewording one in the
 * reader means changing it here too.
 */
#include "rovivev/modules/kel/wav.hpp"

#include "support/wav_file.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <random>
#include <set>

namespace wav = rovivev::modules::kel::wav;
using namespace kel_test;

namespace {

// A sawtooth that climbs from -1.0 to 0.99 in steps of 0.01 and starts again every 200 samples,
// times scale. It stays within the range of integer formats at the default scale.
std::vector<double> ramp(std::size_t n, double scale = 1.0) {
    std::vector<double> v(n);
    for (std::size_t i = 0; i < n; ++i)
        v[i] = scale * (static_cast<double>(i % 200) / 100.0 - 1.0);
    return v;
}

// A file that reads well gives "(read)", which equals none of the expected messages, so the
// comparison fails with a readable text.
std::string error_of(const Bytes& file) {
    auto a = wav::audio(file);
    return a ? std::string("(read)") : a.error();
}

} // namespace

TEST(WavSample, DecodesEveryAcceptedEncoding) {
    struct Case {
        unsigned format, bits;
        Bytes bytes;
        float want;
    };
    // Bytes are in file order, lowest first. Eight-bit samples are unsigned around 0x80, so 0xFF
    // gives (255 - 128) / 128 = 0.9921875; the wider integers are signed and divided by their
    // negative full scale.
    const Case cases[] = {
        {1, 8, {0x80}, 0.0f},
        {1, 8, {0x00}, -1.0f},
        {1, 8, {0xFF}, 0.9921875f},
        {1, 16, {0x00, 0x80}, -1.0f},
        {1, 16, {0xFF, 0x7F}, 32767.0f / 32768.0f},
        {1, 24, {0x00, 0x00, 0x80}, -1.0f},
        {1, 24, {0x00, 0x00, 0x40}, 0.5f},
        {1, 24, {0xFF, 0xFF, 0xFF}, -0x1p-23f},
        {1, 32, {0x00, 0x00, 0x00, 0x80}, -1.0f},
        {1, 32, {0x00, 0x00, 0x00, 0x40}, 0.5f},
        {3, 32, {0x00, 0x00, 0xC0, 0x3F}, 1.5f},
        {3, 64, {0, 0, 0, 0, 0, 0, 0x04, 0xC0}, -2.5f},
    };
    for (const auto& c : cases) {
        // sample() takes the width before the format, the reverse of the order in Case.
        auto v = wav::sample(c.bits, c.format, c.bytes);
        ASSERT_TRUE(v) << c.format << "/" << c.bits;
        // Exact comparison works because each expected value is a binary fraction that a float
        // holds without rounding.
        EXPECT_EQ(*v, c.want) << c.format << "/" << c.bits;
    }
    // Eight bytes are enough for the widest sample, so the three refusals below come from the
    // pairing of format and width, not from a lack of data.
    const Bytes eight(8, 0);
    EXPECT_FALSE(wav::sample(20, 1, eight));
    EXPECT_FALSE(wav::sample(16, 3, eight));
    EXPECT_FALSE(wav::sample(16, 2, eight));
    // Too few bytes for the width is refused, not read past.
    EXPECT_FALSE(wav::sample(32, 1, Bytes{1, 2, 3}));
}

TEST(WavAudio, EveryEncodingRoundTrips) {
    // Integer formats reach -1.0 but not +1.0, so the list stops at 0.75. All values are binary
    // fractions, which lets the float formats be held to a tolerance of 0.
    const std::vector<double> v = {0.0, 0.5, -0.5, 0.25, -1.0, 0.75};
    struct Case {
        unsigned format, bits;
        double tolerance;
    };
    // The tolerances allow a few quantisation steps: an 8-bit step is 1/128 and 1/64 is two of
    // them, while 1e-4 is about three steps of 1/32768.
    for (const Case c : {Case{1, 8, 1.0 / 64}, Case{1, 16, 1e-4}, Case{1, 24, 1e-6},
                         Case{1, 32, 1e-6}, Case{3, 32, 0.0}, Case{3, 64, 0.0}}) {
        auto a = wav::audio(wav_file(v, 1, 44100, c.format, c.bits));
        ASSERT_TRUE(a) << a.error();
        EXPECT_EQ(a->channels, 1u);
        EXPECT_EQ(a->rate, 44100.0f);
        // The size must match before the loop, which indexes samples by the length of v.
        ASSERT_EQ(a->samples.size(), v.size());
        for (std::size_t i = 0; i < v.size(); ++i)
            EXPECT_NEAR(a->samples[i], v[i], c.tolerance) << c.format << "/" << c.bits;
    }
}

TEST(WavAudio, ExtensibleFormatUsesItsSubFormat) {
    const std::vector<double> v = {0.5, -2.0};
    // The format chunk carries the extensible tag, and the real encoding, 3 for float, stands in
    // its sub-format.
    auto a = wav::audio(
        riff({chunk("fmt ", extensible_body(3, 1, 48000, 32)), chunk("data", encode(v, 3, 32))}));
    ASSERT_TRUE(a) << a.error();
    EXPECT_EQ(a->samples, (std::vector<float>{0.5f, -2.0f})); // float files are not clamped

    // The same tag with a 16-byte format chunk has no sub-format to read.
    EXPECT_EQ(error_of(riff({chunk("fmt ", fmt_body(0xFFFE, 1, 48000, 32)),
                             chunk("data", encode(v, 3, 32))})),
              "samples stored as format 65534 at 32 bits");
}

TEST(WavAudio, SkipsOddChunksByTheirPadByte) {
    const std::vector<double> v = {0.5, -0.5, 0.25, -0.25};
    const Bytes info = {'I', 'N', 'F', 'O', 'x'}; // odd size: a pad byte follows
    // The LIST body declares 5 bytes but takes up 6 with its pad. A walk that moved on by 5 would
    // read the next chunk header one byte too early and miss "data".
    auto a = wav::audio(riff({chunk("fmt ", fmt_body(1, 2, 22050, 16)), chunk("LIST", info),
                              chunk("data", encode(v, 1, 16))}));
    ASSERT_TRUE(a) << a.error();
    EXPECT_EQ(a->channels, 2u);
    ASSERT_EQ(a->samples.size(), 4u);
    // Samples are interleaved, so index 1 is the second channel of the first frame.
    EXPECT_NEAR(a->samples[1], -0.5f, 1e-4);
}

TEST(WavAudio, KeepsTheFirstTwoOfManyChannels) {
    std::vector<double> v;
    // Each value tells its place: channel c of frame f holds 0.1 * c - 0.01 * f. Channel 1 of
    // frame 2 is 0.08 and must land at index 2 * 2 + 1 = 5; a wrong stride would bring up another
    // channel's value.
    for (int f = 0; f < 3; ++f)
        for (int c = 0; c < 6; ++c)
            v.push_back(0.1 * c - 0.01 * f);
    auto a = wav::audio(wav_file(v, 6, 96000, 1, 24));
    ASSERT_TRUE(a) << a.error();
    EXPECT_EQ(a->channels, 2u);
    EXPECT_EQ(a->rate, 96000.0f);
    ASSERT_EQ(a->samples.size(), 6u);
    for (int f = 0; f < 3; ++f) {
        EXPECT_NEAR(a->samples[2 * f], -0.01 * f, 1e-6);
        EXPECT_NEAR(a->samples[2 * f + 1], 0.1 - 0.01 * f, 1e-6);
    }
}

TEST(WavAudio, NonFiniteValuesBecomeZero) {
    const double inf = std::numeric_limits<double>::infinity();
    // The finite 0.5 at the end shows that bad values are replaced one by one and neither end the
    // reading nor shift what follows.
    const std::vector<double> v = {std::nan(""), inf, -inf, 0.5};
    for (unsigned bits : {32u, 64u}) {
        auto a = wav::audio(wav_file(v, 1, 48000, 3, bits));
        ASSERT_TRUE(a);
        EXPECT_EQ(a->samples, (std::vector<float>{0.0f, 0.0f, 0.0f, 0.5f}));
    }
}

TEST(WavAudio, TruncatedDataIsReadToItsLastWholeFrame) {
    Bytes file = wav_file(ramp(100), 2, 48000, 1, 16); // 50 stereo frames
    // The data held 50 * 4 = 200 bytes and keeps 195, which is 48 whole frames and 3 bytes over.
    // The size declared in the chunk header still says 200.
    file.resize(file.size() - 5);                      // cuts one frame and a byte of the next
    auto a = wav::audio(file);
    ASSERT_TRUE(a) << a.error();
    EXPECT_EQ(a->samples.size(), 2u * 48);
}

TEST(WavAudio, DecodesAtMostTheFramesAsked) {
    // The limit counts frames, not samples: 10 frames of 2 channels give 20 values.
    auto a = wav::audio(wav_file(ramp(100), 2), 10);
    ASSERT_TRUE(a);
    EXPECT_EQ(a->samples.size(), 20u);
}

TEST(WavChunks, RefusesBrokenFilesWithItsMessages) {
    const Bytes fmt16 = chunk("fmt ", fmt_body(1, 1, 48000, 16));
    const Bytes data = chunk("data", encode({0.1, 0.2}, 1, 16));
    // The 12-byte header with 4 more bytes is too short to hold another 8-byte chunk header, so
    // the walk finds nothing.
    Bytes riff_only = riff({});
    riff_only.insert(riff_only.end(), {0, 0, 0, 0});
    struct Case {
        const char* what;
        Bytes file;
        const char* message;
    };
    // Each case breaks one thing and leaves the rest valid, so its message points to one check. A
    // width of 4 bits is less than a whole byte and shares the message of a file with no channels.
    // "11 bytes" is one short of the RIFF header, and the short format chunk has 14 bytes where 16
    // are needed.
    const Case cases[] = {
        {"empty", {}, "not a WAV file"},
        {"11 bytes", Bytes(11, 'R'), "not a WAV file"},
        {"no RIFF",
         [] {
             auto b = riff({});
             // Spoils the first letter of "RIFF"; the next case spoils the last letter of "WAVE",
             // so both tags are compared.
             b[0] = 'X';
             return b;
         }(),
         "not a WAV file"},
        {"no WAVE",
         [] {
             auto b = riff({});
             b[11] = 'X';
             return b;
         }(),
         "not a WAV file"},
        {"16 bytes", riff_only, "no format chunk"},
        {"short fmt", riff({chunk("fmt ", Bytes(14, 1)), data}), "no format chunk"},
        {"no data", riff({fmt16}), "no sample data"},
        {"no channels", riff({chunk("fmt ", fmt_body(1, 0, 48000, 16)), data}), "no channels"},
        {"4 bits", riff({chunk("fmt ", fmt_body(1, 1, 48000, 4)), data}), "no channels"},
        {"ADPCM", riff({chunk("fmt ", fmt_body(2, 1, 48000, 16)), data}),
         "samples stored as format 2 at 16 bits"},
        {"20 bits", riff({chunk("fmt ", fmt_body(1, 1, 48000, 20)), data}),
         "samples stored as format 1 at 20 bits"},
        {"no whole frame", riff({fmt16, chunk("data", Bytes{1})}), "no sound in it"},
        {"empty data", riff({fmt16, chunk("data", {})}), "no sound in it"},
        {"rate 0", riff({chunk("fmt ", fmt_body(1, 1, 0, 16)), data}), "no sample rate"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(error_of(c.file), c.message) << c.what;
}

TEST(WavChunks, ChunkSizesThatLieStayInsideTheFile) {
    // The optional last argument of chunk() is the size written in the header, in place of the
    // body's real one. Near 4 GiB, adding the 8 header bytes in 32 bits would wrap to a small
    // offset, so the reader has to compare with the bytes left in the file.
    const Bytes fmt16 = chunk("fmt ", fmt_body(1, 1, 48000, 16));
    // A data chunk that claims 4 GiB is read with the bytes that are there.
    auto a = wav::audio(riff({fmt16, chunk("data", encode({0.5, 0.25, -0.5}, 1, 16), 0xFFFFFFFF)}));
    ASSERT_TRUE(a) << a.error();
    EXPECT_EQ(a->samples.size(), 3u);
    // A huge chunk before "data" ends the walk instead of jumping past the end.
    EXPECT_EQ(error_of(riff({fmt16, chunk("junk", Bytes(4, 0), 0xFFFFFFFE),
                             chunk("data", encode({0.5}, 1, 16))})),
              "no sample data");
    // A later format chunk replaces an earlier one; a later data chunk too.
    auto b = wav::audio(riff({chunk("fmt ", fmt_body(1, 2, 8000, 8)), chunk("data", Bytes{1, 2}),
                              fmt16, chunk("data", encode({0.5, 0.25}, 1, 16))}));
    ASSERT_TRUE(b) << b.error();
    // These three values together rule out a mix of the two pairs: the old format on the new data
    // would give 8000 Hz and 4 samples, and the new format on the old data a single sample.
    EXPECT_EQ(b->channels, 1u);
    EXPECT_EQ(b->rate, 48000.0f);
    EXPECT_EQ(b->samples.size(), 2u);
}

// Every prefix of a file and many random corruptions of it read without a crash
// and give either samples or one of the reader's own messages.
TEST(WavChunks, DamagedFilesNeverCrash) {
    // Messages with fixed wording. Those that contain numbers are matched by a part of their text
    // in the lambda below, so a new message in the reader must be added here or there.
    const std::set<std::string> known = {
        "not a WAV file", "no format chunk", "no sample data",           "no channels",
        "no sound in it", "no sample rate",  "too short for a wavetable"};
    auto check = [&](const Bytes& file) {
        auto a = wav::audio(file);
        // rfind with position 0 can match only at the start, which makes it a prefix test.
        if (!a && !known.count(a.error()) && a.error().rfind("samples stored as", 0) != 0)
            ADD_FAILURE() << a.error();
        auto f = wav::frames(file);
        if (!f && !known.count(f.error()) && f.error().rfind("samples stored as", 0) != 0 &&
            f.error().find("not whole frames") == std::string::npos)
            ADD_FAILURE() << f.error();
    };
    // The clm chunk asks for frames of 16 samples, so the damage also reaches the code that reads
    // frame sizes.
    const Bytes good = wav_with(ramp(64), chunk("clm ", Bytes{'<', '!', '>', '1', '6'}));
    // The bounds take in both the empty file and the undamaged one.
    for (std::size_t n = 0; n <= good.size(); ++n)
        check(Bytes(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(n)));
    // The seed is fixed and the standard defines this generator's sequence, so a failing round
    // comes back on the next run.
    std::mt19937 rng(7);
    for (int round = 0; round < 2000; ++round) {
        Bytes file = good;
        const int flips = 1 + static_cast<int>(rng() % 4);
        // Positions start at 12, behind the RIFF header; damage there would mostly end in "not a
        // WAV file" before a chunk is read.
        for (int i = 0; i < flips; ++i)
            file[12 + rng() % (file.size() - 12)] = static_cast<std::uint8_t>(rng());
        check(file);
    }
}

namespace {

// Uses EXPECT because ASSERT cannot return from a function with a result. A failure gives an empty
// list, so callers must assert the size before they index it.
std::vector<std::vector<float>> frames_of(const Bytes& file) {
    auto f = wav::frames(file);
    EXPECT_TRUE(f) << f.error();
    return f ? *f : std::vector<std::vector<float>>{};
}

} // namespace

TEST(WavFrames, ChoosesTheFrameLength) {
    struct Case {
        std::size_t samples, frames, length;
    };
    // With no size chunk the longest of 2048, 1024, 512 and 256 that divides the length is used:
    // 9216 is 4.5 * 2048 but 9 * 1024. A length that none divides, such as 600, is one cycle if it
    // has 8 to 8192 samples.
    for (const Case c : {Case{4096, 2, 2048}, Case{600, 1, 600}, Case{9216, 9, 1024}, Case{8, 1, 8},
                         Case{8192 + 512, 17, 512}, Case{8192 + 256, 33, 256}}) {
        auto f = frames_of(wav_file(ramp(c.samples), 1, 48000, 3, 32));
        ASSERT_EQ(f.size(), c.frames) << c.samples;
        for (const auto& frame : f)
            EXPECT_EQ(frame.size(), c.length) << c.samples;
    }
    // 8200 is just over the limit for one cycle and is no multiple of 256, so neither rule
    // applies.
    auto bad = wav::frames(wav_file(ramp(8200), 1, 48000, 3, 32));
    ASSERT_FALSE(bad);
    EXPECT_EQ(
        bad.error(),
        "8200 samples: not whole frames of 2048, 1024, 512 or 256, nor one cycle of up to 8192");
    auto short_file = wav::frames(wav_file(ramp(7), 1, 48000, 3, 32));
    ASSERT_FALSE(short_file);
    EXPECT_EQ(short_file.error(), "too short for a wavetable");
}

TEST(WavFrames, ReadsTheFirstChannelInOrder) {
    std::vector<double> v;
    // The left channel counts up in sixteenths and the right one stays at -1.0, so a sample from
    // the wrong channel shows at once.
    for (int i = 0; i < 16; ++i) {
        v.push_back(i / 16.0);
        v.push_back(-1.0);
    }
    // The second word of the srge chunk asks for 8 samples a frame, which splits the 16 left
    // samples in two. Frame 1 starts at sample 8, hence 8 / 16 = 0.5.
    auto f = frames_of(
        riff({chunk("fmt ", fmt_body(3, 2, 48000, 32)),
              chunk("srge", Bytes{1, 0, 0, 0, 8, 0, 0, 0}), chunk("data", encode(v, 3, 32))}));
    ASSERT_EQ(f.size(), 2u);
    EXPECT_EQ(f[1][0], 0.5f);
    EXPECT_EQ(f[1][7], 15 / 16.0f);
}

TEST(WavFrames, PicksEvenlySpreadFramesFromLongTables) {
    std::vector<double> v(262144);
    for (std::size_t i = 0; i < v.size(); ++i)
        v[i] = static_cast<double>(i / 256) / 1024.0; // every frame holds its number / 1024
    // The mark need not open the text, and the number ends at the first character that is no
    // digit.
    const Bytes text = {'x', '<', '!', '>', '2', '5', '6', ' ', '!'};
    auto f = frames_of(wav_with(v, chunk("clm ", text)));
    ASSERT_EQ(f.size(), 256u);
    std::vector<int> picked;
    for (const auto& frame : f) {
        ASSERT_EQ(frame.size(), 256u);
        // Adding a half before the cast rounds to the nearest number, so a small decoding error
        // cannot turn 4 into 3.
        picked.push_back(static_cast<int>(frame[0] * 1024.0f + 0.5f));
    }
    EXPECT_EQ(picked.front(), 0);
    EXPECT_EQ(picked[1], 4);
    EXPECT_EQ(picked[2], 8);
    EXPECT_EQ(picked[3], 12);
    // Of 1024 frames, 256 are kept: pick k is k * 1023 / 255, rounded down. For k = 252 that is
    // 1010.96 and gives 1010, where rounding to nearest would give 1011. The first and the last
    // frame are both kept.
    EXPECT_EQ(picked[252], 1010);
    EXPECT_EQ(picked[253], 1014);
    EXPECT_EQ(picked[254], 1018);
    EXPECT_EQ(picked.back(), 1023);
}

TEST(WavFrames, FrameSizeChunksThatDoNotFitAreIgnored) {
    auto clm = [](std::string text) { return chunk("clm ", Bytes(text.begin(), text.end())); };
    struct Case {
        const char* what;
        Bytes extra;
        std::size_t frames;
    };
    // The file has 4096 samples, so an ignored size shows as the usual 2 frames of 2048 and an
    // accepted 512 as 8 frames.
    const Case cases[] = {
        {"larger than the file", clm("<!>8192"), 2},
        {"below 8", clm("<!>4"), 2},
        {"no digits", clm("<!>x"), 2},
        {"no mark", clm("2048 256"), 2},
        {"overflows", clm("<!>99999999999999999999999"), 2},
        {"fits", clm("<!>512"), 8},
        {"first one wins",
         [] {
             // This srge chunk asks for 256 samples, 16 frames; the clm chunk behind it asks for
             // 128 and would give 32.
             Bytes b = chunk("srge", Bytes{0, 0, 0, 0, 0, 1, 0, 0});
             Bytes c = chunk("clm ", Bytes{'<', '!', '>', '1', '2', '8'});
             b.insert(b.end(), c.begin(), c.end());
             return b;
         }(),
         16},
        {"short srge", chunk("srge", Bytes{0, 0, 0, 0, 0, 1}), 2},
    };
    for (const auto& c : cases)
        EXPECT_EQ(frames_of(wav_with(ramp(4096), c.extra)).size(), c.frames) << c.what;
}
