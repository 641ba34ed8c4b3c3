/*
 * Checks sample handling from the bottom up: name order and path rules, listing, the lengths,
 * levels and reads of one sample, and last the cache that turns a name into a shared bank. The
 * folder and the cache belong to the whole process, so a test has to set the folder first and
 * unset it at its end. The reload tests take one path: write files, load a bank by name, alter the
 * files, poll with a reader's own counter, then load again and compare the banks.
 */
#include "rovivev/modules/kel/samples.hpp"

#include "support/wav_file.hpp"

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cmath>
#include <functional>
#include <memory>

namespace smp = rovivev::modules::kel::samples;
namespace fs = std::filesystem;
using namespace kel_test;

namespace {

// Sets the samples folder for one test; a first poll drops what earlier tests
// left in the process-wide cache. `changed` asks as the test's own reader.
struct SamplesFolder {
    // Declared first and so destroyed last: the destructor has already unset the folder when the
    // directory goes.
    TempDir dir;
    // Read before the constructor body sets the folder, so whatever that switch changes is used up
    // by the first poll and does not show in the test.
    std::uint64_t heard = smp::change_count();
    SamplesFolder() {
        smp::set_folder(dir.path());
        (void)changed();
    }
    ~SamplesFolder() { smp::set_folder(std::nullopt); }
    fs::path operator/(const char* name) const { return dir.path() / name; }
    // Asking uses the news up: a second call without a new change gives an empty list.
    std::vector<std::string> changed() { return smp::changed(heard); }
};

// Mono at 8 kHz, so the default is 1 ms of sound. Another frame count changes the file's size,
// which tells a rewritten file from the old one even when their times agree.
Bytes short_wav(double value = 0.5, std::size_t frames = 8) {
    return wav_file(std::vector<double>(frames, value), 1, 8000);
}

// Keeps the last path part only, since the temporary directory differs from run to run.
std::vector<std::string> names_of(const std::vector<fs::path>& paths) {
    std::vector<std::string> out;
    for (const auto& p : paths)
        out.push_back(p.filename().string());
    return out;
}

} // namespace

TEST(SamplesNatural, OrdersNumbersByValueAndLettersWithoutCase) {
    using std::strong_ordering;
    struct Case {
        const char* a;
        const char* b;
        strong_ordering want;
    };
    // Bytes count only after a full tie: "x01" and "x1" are equal as numbers, so '0' before '1'
    // decides, while in "x01y" and "x1z" the letters after the number settle it first. The long
    // rows of nines exceed 64 bits and differ in the last digit, so converting them to a built-in
    // integer would lose the order.
    const Case cases[] = {
        {"kick2", "kick10", strong_ordering::less},
        {"kick10", "kick2", strong_ordering::greater},
        {"Snare", "snare", strong_ordering::less}, // a tie broken by the bytes
        {"snare", "snare", strong_ordering::equal},
        {"a", "a1", strong_ordering::less},
        {"x01", "x1", strong_ordering::less},   // equal numbers, then bytes
        {"x01y", "x1z", strong_ordering::less}, // leading zeros do not count
        {"B", "a", strong_ordering::greater},
        {"a2b", "A2a", strong_ordering::greater},
        {"99999999999999999999999", "99999999999999999999998", strong_ordering::greater},
        {"Äpfel", "apfel", strong_ordering::greater},         // ä after a
        {"ÄPFEL", "äpfel", strong_ordering::less},            // same letters, bytes decide
        {"i", "\xC4\xB0", strong_ordering::less},             // İ lowers to two characters
        {"a\xFF", "a\xEF\xBF\xBD", strong_ordering::greater}, // invalid reads as U+FFFD
    };
    for (const auto& c : cases)
        EXPECT_EQ(smp::natural(c.a, c.b), c.want) << c.a << " vs " << c.b;
}

TEST(SamplesFolderTest, NamesStayInsideTheFolder) {
    smp::set_folder(std::nullopt);
    EXPECT_EQ(smp::path_of("kick.wav").error(), "no samples folder");
    EXPECT_TRUE(smp::list().empty());
    // Nothing is created at /s, yet the good names below must give a path: the rules bear on the
    // name and not on what the disk holds.
    smp::set_folder(fs::path("/s"));
    // In turn: an empty name, a leading slash, an empty part, a step to the parent, a trailing
    // slash, a single dot, a backslash and a colon. The last two are refused on every platform,
    // even where they are ordinary characters in a file name.
    for (const char* bad : {"", "/x", "a//b", "../x", "a/", "a/./b", "a\\b", "c:x"})
        EXPECT_EQ(smp::path_of(bad).error(),
                  "'" + std::string(bad) + "' is not in the samples folder")
            << bad;
    EXPECT_EQ(*smp::path_of("Drums/Acoustic"), fs::path("/s") / "Drums" / "Acoustic");
    EXPECT_EQ(*smp::path_of("kick.wav"), fs::path("/s") / "kick.wav");
    smp::set_folder(std::nullopt);
}

TEST(SamplesFolderTest, WavFilesInNaturalOrder) {
    TempDir dir;
    for (const char* name :
         {"kick10.wav", "Kick2.wav", "kick1.WAV", "notes.wave", ".wav", "sub/x.wav"})
        write_file(dir.path() / name, short_wav());
    // A directory may carry the ending too and must not be taken for a file.
    fs::create_directories(dir.path() / "folder.wav");
    // Three of the seven entries remain. "notes.wave" has another ending, ".wav" is a bare ending
    // without a name, and x.wav lies one folder down, which this call does not enter.
    EXPECT_EQ(names_of(smp::wav_files(dir.path())),
              (std::vector<std::string>{"kick1.WAV", "Kick2.wav", "kick10.wav"}));
    EXPECT_TRUE(smp::wav_files(dir.path() / "nothing").empty());
}

TEST(SamplesFolderTest, ListsFilesAndFoldersThreeLevelsDeep) {
    SamplesFolder folder;
    for (const char* name : {"b10.wav", "b9.wav", "A/B/C/c.wav", "A/B/C/D/d.wav", "A/a.wav",
                             "A/a2.wav", "Empty/readme.txt", "Z/z.wav"})
        write_file(folder / name, short_wav());
    const auto entries = smp::list();
    std::vector<std::string> names;
    for (const auto& e : entries)
        names.push_back(e.name + (e.is_folder ? "/ " : " ") + std::to_string(e.count));
    // A folder counts only the files directly in it: A has 2, and A/B has none of its own and is
    // left out, as is Empty. A/B/C is the third level, so D below it is not reached. Files and
    // folders share one natural order, which puts b9 before b10 and both between A and Z.
    EXPECT_EQ(names,
              (std::vector<std::string>{"A/ 2", "A/B/C/ 1", "b9.wav 1", "b10.wav 1", "Z/ 1"}));
}

TEST(SamplesSample, LevelsAndLengthFollowTheDuration) {
    struct Case {
        std::size_t frames;
        float rate;
        unsigned channels;
        std::size_t levels;
        std::uint64_t kept;
    };
    // Seconds are frames / rate: 31000 / 1000 is 31, past the limit for levels, and 72000 / 100 is
    // 720, cut to 600 seconds or 60000 frames. The 20000 frames halve to 10000, 5000, 2500, 1250
    // and 625; 625 is long enough to halve again, so here the count of levels is what stops it.
    const Case cases[] = {
        {100, 48000, 1, 2, 100},    // 100 and 50 frames
        {63, 48000, 1, 1, 63},      // too short to halve
        {20000, 1000, 1, 6, 20000}, // 20 seconds
        {31000, 1000, 2, 1, 31000}, // over 30 seconds: no levels
        {60000, 100, 2, 1, 60000},  // 10 minutes kept whole
        {72000, 100, 1, 1, 60000},  // 12 minutes cut to 10
    };
    for (const auto& c : cases) {
        // The vector is interleaved, so its size is frames times channels. The value does not
        // matter, as only lengths are checked.
        smp::Sample s("x", std::vector<float>(c.frames * c.channels, 0.25f), c.channels, c.rate);
        EXPECT_EQ(s.level_count(), c.levels) << c.frames;
        EXPECT_EQ(s.frames, c.kept) << c.frames;
        EXPECT_EQ(s.frames_of(0), c.kept);
        // Halving rounds up, so an odd last frame keeps its place in the next level.
        for (std::size_t l = 1; l < s.level_count(); ++l)
            EXPECT_EQ(s.frames_of(l), (s.frames_of(l - 1) + 1) / 2);
    }
    // A broken rate keeps nothing rather than failing.
    smp::Sample nan_rate("x", std::vector<float>(10, 1.0f), 1, NAN);
    EXPECT_EQ(nan_rate.frames, 0u);
    // Zero channels are taken as one. Ten values then make ten frames, and there is no division by
    // zero.
    smp::Sample no_channels("x", std::vector<float>(10, 1.0f), 0, 8000);
    EXPECT_EQ(no_channels.channels, 1u);
    EXPECT_EQ(no_channels.frames, 10u);
}

TEST(SamplesSample, OverviewHoldsTheChannelMeanPerColumn) {
    std::vector<float> v;
    // 320 frames over 160 columns put two in each. The mean of f and -3f is -f, so the last column
    // covers frames 318 and 319 and holds -319 as its minimum and -318 as its maximum.
    for (int f = 0; f < 320; ++f) {
        v.push_back(static_cast<float>(f));
        v.push_back(static_cast<float>(-3 * f));
    }
    smp::Sample s("x", v, 2, 8000);
    EXPECT_EQ(s.overview[0], std::make_pair(-1.0f, 0.0f)); // frames 0 and 1: means 0, -1
    EXPECT_EQ(s.overview[159], std::make_pair(-319.0f, -318.0f));
    // Fewer frames than columns: every column still covers a frame.
    smp::Sample tiny("x", {1.0f, 2.0f, 3.0f}, 1, 8000);
    EXPECT_EQ(tiny.overview[0], std::make_pair(1.0f, 1.0f));
    EXPECT_EQ(tiny.overview[159], std::make_pair(3.0f, 3.0f));
    // With no frames there is no minimum or maximum to take, so the columns must read as zero.
    smp::Sample empty("x", {}, 1, 8000);
    EXPECT_EQ(empty.overview[10], std::make_pair(0.0f, 0.0f));
}

TEST(SamplesSample, ReadsBetweenAndAroundItsFrames) {
    // The ramp starts at 0.01 and not at 0, so a read that touches frame 0 can be told from
    // silence.
    std::vector<float> v(100);
    for (std::size_t i = 0; i < v.size(); ++i)
        v[i] = 0.01f * static_cast<float>(i + 1);
    smp::Sample s("x", v, 1, 48000);
    EXPECT_EQ(s.read(0, 10.0), std::make_pair(v[10], v[10]));
    const auto mid = s.read(0, 10.5);
    EXPECT_NEAR(mid.first, 0.5f * (v[10] + v[11]), 1e-6);
    // At -1.5 the four frames around the position are -3, -2, -1 and 0. The missing ones count as
    // zero, and halfway between the middle two a four-point cubic gives the outer frame a weight
    // of -1/16, or -0.0625.
    EXPECT_EQ(s.read(0, -1.5), std::make_pair(-0.0625f * v[0], -0.0625f * v[0]));
    EXPECT_EQ(s.read(0, -3.0), std::make_pair(0.0f, 0.0f));
    EXPECT_EQ(s.read(0, 101.0), std::make_pair(0.0f, 0.0f));
    // NaN and 1e300 have no integer frame number, and converting them to one is undefined in C++,
    // so the read has to turn them away before it computes an index.
    EXPECT_EQ(s.read(0, NAN), std::make_pair(0.0f, 0.0f));
    EXPECT_EQ(s.read(0, 1e300), std::make_pair(0.0f, 0.0f));
    // Level 1 holds half as many frames: position 20 of level 0 is its frame 10.
    EXPECT_EQ(s.read(1, 20.0).first, s.levels[1][10]);

    // Two interleaved frames: frame 1 is the pair 2 and -2, and the sides must not be mixed or
    // swapped.
    smp::Sample stereo("x", {1.0f, -1.0f, 2.0f, -2.0f}, 2, 48000);
    EXPECT_EQ(stereo.read(0, 1.0), std::make_pair(2.0f, -2.0f));
}

TEST(SamplesRead, DecodesFilesOrSaysWhy) {
    TempDir dir;
    write_file(dir.path() / "kick.wav", wav_file({0.5, -0.5, 0.25}, 1, 22050));
    write_file(dir.path() / "bad.wav", Bytes{'n', 'o', 'p', 'e'});
    auto kick = smp::read_sample(dir.path() / "kick.wav");
    // Stops here on failure, since the checks below dereference the result.
    ASSERT_TRUE(kick) << kick.error();
    EXPECT_EQ(kick->name, "kick");
    EXPECT_EQ(kick->rate, 22050.0f);
    EXPECT_EQ(kick->frames, 3u);
    EXPECT_EQ(smp::read_sample(dir.path() / "bad.wav").error(), "not a WAV file");
    // Only the presence of a message is required here, not its wording.
    EXPECT_FALSE(smp::read_sample(dir.path() / "none.wav").error().empty());
}

TEST(SamplesCache, FoldersLoadTheirFilesInOrder) {
    SamplesFolder folder;
    write_file(folder / "Drums/kick10.wav", short_wav(0.1));
    write_file(folder / "Drums/Kick2.wav", short_wav(0.2));
    write_file(folder / "Drums/kick1.WAV", short_wav(0.3));
    write_file(folder / "Drums/notes.wave", short_wav(0.4));
    write_file(folder / "Drums/bad.wav", Bytes{'x'});
    auto bank = smp::bank("Drums");
    ASSERT_TRUE(bank) << bank.error();
    ASSERT_EQ((*bank)->samples.size(), 3u);
    EXPECT_EQ((*bank)->samples[0].name, "kick1");
    EXPECT_EQ((*bank)->samples[1].name, "Kick2");
    EXPECT_EQ((*bank)->samples[2].name, "kick10");
    // A broken file does not spoil the bank: the good ones load and the bad one is noted with its
    // reason. "notes.wave" is passed over and appears in neither list.
    ASSERT_EQ((*bank)->failures.size(), 1u);
    EXPECT_EQ((*bank)->failures[0],
              std::make_pair(std::string("bad.wav"), std::string("not a WAV file")));
    EXPECT_EQ((*bank)->skipped, 0u);
    // The same pointer means the second request got the existing bank and did not decode the files
    // again.
    EXPECT_EQ(smp::bank("Drums")->get(), bank->get()); // shared
}

TEST(SamplesCache, LargeFoldersKeepTheFirst128) {
    SamplesFolder folder;
    for (int i = 0; i < 130; ++i)
        write_file(folder / ("Many/s" + std::to_string(i) + ".wav").c_str(), short_wav());
    auto bank = smp::bank("Many");
    ASSERT_TRUE(bank);
    EXPECT_EQ((*bank)->samples.size(), 128u);
    // The files are s0 to s129, and the cut comes after natural ordering, so s0 to s127 stay. In
    // plain byte order "s99" would come last and other files would be dropped.
    EXPECT_EQ((*bank)->samples.back().name, "s127");
    EXPECT_EQ((*bank)->skipped, 2u);
    ASSERT_EQ(smp::list().size(), 1u);
    // The listing applies the same limit, so it shows 128 and not the 130 files on disk.
    EXPECT_EQ(smp::list()[0].count, 128u);
}

TEST(SamplesCache, ReportsItsMessages) {
    SamplesFolder folder;
    write_file(folder / "Broken/bad.wav", Bytes{'n', 'o'});
    write_file(folder / "Text/readme.txt", Bytes{'h', 'i'});
    write_file(folder / "bad.wav", Bytes{'n', 'o'});
    write_file(folder / "huge.wav", short_wav());
    // 5 GiB is more than the 32-bit size field of a WAV file can express. The file still begins
    // with a valid WAV, so it is the size that must get it refused.
    fs::resize_file(folder / "huge.wav", 5ull << 30); // sparse: takes no room
    struct Case {
        const char* name;
        std::string message;
    };
    const Case cases[] = {
        {"Broken", "'Broken': none of its files plays (bad.wav: not a WAV file)"},
        {"Text", "'Text' has no WAV files"},
        {"bad.wav", "'bad.wav': not a WAV file"},
        {"huge.wav", "'huge.wav': too large for a WAV file"},
        {"Missing/Thing", "'Missing/Thing' is not in the samples folder"},
        {"../x", "'../x' is not in the samples folder"},
    };
    for (const auto& c : cases) {
        auto b = smp::bank(c.name);
        ASSERT_FALSE(b) << c.name;
        EXPECT_EQ(b.error(), c.message);
    }
    EXPECT_EQ(smp::failure("bad.wav"), "'bad.wav': not a WAV file");
    // Missing means that nothing is there. A file that exists but cannot be decoded is a failure
    // and not a missing entry.
    EXPECT_FALSE(smp::missing("bad.wav"));
}

TEST(SamplesCache, MissingEntriesLoadSilently) {
    SamplesFolder folder;
    auto b = smp::bank_if_there("Missing/Thing");
    // The result has three outcomes: an error for a refused name or a failed load, success with a
    // null pointer when the entry is absent, and success with a bank.
    ASSERT_TRUE(b);
    EXPECT_EQ(*b, nullptr);
    EXPECT_TRUE(smp::missing("Missing/Thing"));
    EXPECT_EQ(smp::loaded("Missing/Thing"), nullptr);
    // A name that leaves the folder is still an error.
    EXPECT_FALSE(smp::bank_if_there("../x"));
    // Once it appears, the poll reports it and it loads.
    write_file(folder / "Missing/Thing/one.wav", short_wav());
    // The poll names the entry that was asked for, a folder here, and not the file that appeared
    // in it.
    EXPECT_EQ(folder.changed(), std::vector<std::string>{"Missing/Thing"});
    auto now = smp::bank_if_there("Missing/Thing");
    ASSERT_TRUE(now);
    ASSERT_NE(*now, nullptr);
    EXPECT_FALSE(smp::missing("Missing/Thing"));
    EXPECT_EQ(smp::loaded("Missing/Thing"), *now);
}

TEST(SamplesCache, ATouchedFileIsReportedAndReloadsFresh) {
    SamplesFolder folder;
    const fs::path file = folder / "loop.wav";
    write_file(file, short_wav());
    auto playing = smp::bank("loop.wav");
    ASSERT_TRUE(playing);
    EXPECT_TRUE(folder.changed().empty());

    // Only the time moves and the contents stay the same, so the stamp alone must trigger the
    // reload. Two whole seconds show even where file times are stored coarsely.
    fs::last_write_time(file, fs::last_write_time(file) + std::chrono::seconds(2));
    EXPECT_EQ(folder.changed(), std::vector<std::string>{"loop.wav"});
    auto rebuilt = smp::bank("loop.wav");
    ASSERT_TRUE(rebuilt);
    EXPECT_NE(rebuilt->get(), playing->get());
    // The old bank is still held by the retiring synth; the new entry is current.
    EXPECT_TRUE(folder.changed().empty());
    EXPECT_EQ(smp::loaded("loop.wav"), *rebuilt);
}

// The cache serves every plug-in instance of the process. Each instance's
// worker is a reader of its own: it hears of a change of an entry its synth
// plays once, whichever reader asks first and rebuilds, so reloading the
// entry, and even when a build loaded the new files before anyone asked.
TEST(SamplesCache, EveryReaderHearsEachChangeOnceWhicheverAsksFirst) {
    struct Case {
        const char* what;
        bool there_before; // else the entry is added while the synths play
        bool loaded_first; // a synth built meanwhile reads the new files before any reader asks
    };
    const Case cases[] = {
        {"rewritten", true, false},
        {"rewritten and loaded before anyone asks", true, true},
        {"added", false, false},
        {"added and loaded before anyone asks", false, true},
    };
    for (const Case& c : cases) {
        // Four cases in two asking orders make eight runs, each with a folder of its own.
        for (const std::size_t first : {0u, 1u}) {
            SCOPED_TRACE(std::string(c.what) + (first == 0 ? ", A asks first" : ", B asks first"));
            SamplesFolder folder;
            const fs::path file = folder / "kick.wav";
            if (c.there_before)
                write_file(file, short_wav(0.5));
            // Both counters are read before the file is altered, so the change is news to each of
            // them.
            std::array<std::uint64_t, 2> heard{smp::change_count(), smp::change_count()};
            // The synths of instances A and B play what the entry gives now.
            std::array<std::shared_ptr<const smp::Bank>, 2> held;
            for (auto& h : held) {
                auto b = smp::bank_if_there("kick.wav");
                ASSERT_TRUE(b);
                h = *b;
                // In the added cases the lookup succeeds with a null bank, so the expected state
                // follows the case.
                EXPECT_EQ(h != nullptr, c.there_before);
            }
            for (auto& h : heard)
                EXPECT_TRUE(smp::changed(h).empty());

            // Another length, so that the stamp differs whatever the clock's grain.
            write_file(file, short_wav(0.25, 16));
            // This load already brings the entry up to date, so a poll that only compared the
            // entry with the disk would find no difference. The change has to be counted by the
            // load itself.
            if (c.loaded_first) {
                ASSERT_TRUE(smp::bank_if_there("kick.wav"));
            }
            // 1 - first is the other reader, so with first at 1 the order is 1, 0. The second one
            // asks when the entry has already been rebuilt and must hear of the change all the
            // same.
            for (const std::size_t reader : {first, 1 - first}) {
                EXPECT_EQ(smp::changed(heard[reader]), std::vector<std::string>{"kick.wav"});
                auto rebuilt = smp::bank_if_there("kick.wav");
                ASSERT_TRUE(rebuilt);
                ASSERT_NE(*rebuilt, nullptr);
                // 16 frames can only come from the rewritten file, as the old one had 8.
                EXPECT_EQ((*rebuilt)->samples[0].frames, 16u);
                held[reader] = *rebuilt;
                EXPECT_TRUE(smp::changed(heard[reader]).empty());
            }
            EXPECT_EQ(held[0], held[1]); // both play the one new bank
        }
    }
}

TEST(SamplesCache, FailedLoadsWaitForTheirFilesToChange) {
    SamplesFolder folder;
    const fs::path file = folder / "fix.wav";
    Bytes bad = short_wav();
    // Breaks the first byte of the header and keeps the length, so the repaired file will have the
    // same size.
    bad[0] = 'X';
    write_file(file, bad);
    ASSERT_EQ(smp::bank("fix.wav").error(), "'fix.wav': not a WAV file");
    const auto time = fs::last_write_time(file);
    write_file(file, short_wav());
    // With size and time both as before, the good file looks unchanged, and the remembered failure
    // is answered without reading it again.
    fs::last_write_time(file, time);
    EXPECT_EQ(smp::bank("fix.wav").error(), "'fix.wav': not a WAV file");
    // One nanosecond is enough: times are compared exactly, with no tolerance.
    fs::last_write_time(file, time + std::chrono::nanoseconds(1));
    EXPECT_EQ(folder.changed(), std::vector<std::string>{"fix.wav"});
    // The poll has dropped the remembered failure, before any new load is tried.
    EXPECT_EQ(smp::failure("fix.wav"), std::nullopt);
    EXPECT_TRUE(smp::bank("fix.wav"));
}

TEST(SamplesCache, TheLastBankOutlivesItsHolders) {
    SamplesFolder folder;
    write_file(folder / "keep.wav", short_wav());
    // The temporary shared pointer is gone after this statement, so the cache alone keeps the bank
    // alive. The raw pointer is only compared and never dereferenced.
    const smp::Bank* first = smp::bank("keep.wav")->get(); // dropped at once
    EXPECT_NE(smp::loaded("keep.wav"), nullptr);
    EXPECT_TRUE(folder.changed().empty());
    EXPECT_EQ(smp::bank("keep.wav")->get(), first);
}

TEST(SamplesCache, TheEditorSeesWhatTheNextSynthPlaysNotWhatTheLastOneHolds) {
    SamplesFolder folder;
    write_file(folder / "kick.wav", short_wav());
    // Keeps the old bank alive throughout, so an answer based on a bank merely still existing
    // would show up below.
    auto playing = smp::bank("kick.wav"); // held by the synth still playing
    ASSERT_TRUE(playing);

    struct Case {
        const char* what;
        std::function<void()> change;
        bool missing;
    };
    TempDir other;
    const Case cases[] = {
        {"another folder without it", [&] { smp::set_folder(other.path()); }, true},
        {"the file rewritten unreadable",
         [&] {
             write_file(folder / "kick.wav", Bytes{'n', 'o'});
             fs::last_write_time(folder / "kick.wav", fs::last_write_time(folder / "kick.wav") +
                                                          std::chrono::seconds(2));
         },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from the good file in the first folder, because the first case leaves
        // another folder set and the second leaves the file unreadable.
        smp::set_folder(folder.dir.path());
        write_file(folder / "kick.wav", short_wav());
        ASSERT_TRUE(smp::bank("kick.wav"));
        ASSERT_NE(smp::loaded("kick.wav"), nullptr);

        c.change();
        // One name is expected however many steps touched the entry since the last poll, such as
        // the return to the first folder.
        EXPECT_EQ(folder.changed(), std::vector<std::string>{"kick.wav"});
        const auto next = smp::bank_if_there("kick.wav"); // what the rebuilt synth gets
        // Covers both cases: the unreadable file gives an error, and the absent one succeeds with
        // a null bank.
        EXPECT_TRUE(!next || !*next);
        EXPECT_EQ(smp::loaded("kick.wav"), nullptr);
        EXPECT_EQ(smp::missing("kick.wav"), c.missing);
        // A failure text is there in both cases, also for the missing entry that bank_if_there
        // passes over without an error.
        EXPECT_TRUE(smp::failure("kick.wav"));
    }
}
