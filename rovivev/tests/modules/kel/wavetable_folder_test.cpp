#include "rovivev/modules/kel/wavetables.hpp"

#include "support/wav_file.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <numbers>

namespace wt = rovivev::modules::kel::wavetables;
namespace fs = std::filesystem;
using namespace kel_test;

namespace {

// A table of `frames` sine cycles of 256 samples, frame f at amplitude 1 / (f + 1).
Bytes table_file(std::size_t frames) {
    std::vector<double> v;
    for (std::size_t f = 0; f < frames; ++f)
        for (std::size_t j = 0; j < 256; ++j)
            v.push_back(std::sin(2 * std::numbers::pi * j / 256) / static_cast<double>(f + 1));
    return wav_with(v, chunk("clm ", Bytes{'<', '!', '>', '2', '5', '6'}));
}

// Sets the folder for one test and clears it afterwards. The cache is
// process-wide: a first poll drops what earlier tests left in it. `changed`
// asks as the test's own reader.
struct FolderScope {
    TempDir dir;
    std::uint64_t heard = wt::table_change_count();
    FolderScope() {
        wt::set_folder(dir.path());
        (void)changed();
    }
    ~FolderScope() { wt::set_folder(std::nullopt); }
    fs::path operator/(const char* name) const { return dir.path() / name; }
    std::vector<std::string> changed() { return wt::changed_tables(heard); }
};

void shift_time(const fs::path& p, int seconds) {
    fs::last_write_time(p, fs::last_write_time(p) + std::chrono::seconds(seconds));
}

} // namespace

TEST(WavetableFolder, NamesStayInsideTheFolder) {
    wt::set_folder(std::nullopt);
    ASSERT_FALSE(wt::path_of("x.wav"));
    EXPECT_EQ(wt::path_of("x.wav").error(), "no modules folder");
    EXPECT_FALSE(wt::folder());

    wt::set_folder(fs::path("/modules"));
    EXPECT_EQ(wt::folder(), fs::path("/modules"));
    for (const char* bad : {"", "/x.wav", "a//b.wav", "a/", "../x.wav", "a/../../x.wav", "./x.wav",
                            "a\\b.wav", "c:x.wav"}) {
        auto p = wt::path_of(bad);
        ASSERT_FALSE(p) << bad;
        EXPECT_EQ(p.error(), "'" + std::string(bad) + "' is not a file of the modules folder");
    }
    auto p = wt::path_of("sub/x.wav");
    ASSERT_TRUE(p);
    EXPECT_EQ(*p, fs::path("/modules") / "sub" / "x.wav");
    wt::set_folder(std::nullopt);
}

TEST(WavetableFolder, ListsTablesOneFolderDeepInCaseFreeOrder) {
    EXPECT_TRUE(wt::user_tables().empty());
    FolderScope folder;
    for (const char* name : {"B.WAV", "a.wav", "c.txt", ".wav", "sub/x.Wav", "sub/deep/y.wav",
                             "sub/notes.wave", "Zeta/z.wav"})
        write_file(folder / name, table_file(1));
    write_file(folder / "bad\xff.wav", table_file(1));
    fs::create_directories(folder / "empty");
    EXPECT_EQ(wt::user_tables(),
              (std::vector<std::string>{"a.wav", "B.WAV", "sub/x.Wav", "Zeta/z.wav"}));
}

TEST(WavetableCache, SharesOneBankPerFileVersion) {
    FolderScope folder;
    write_file(folder / "share.wav", table_file(2));
    auto a = wt::user_bank("share.wav");
    ASSERT_TRUE(a) << a.error();
    auto b = wt::user_bank("share.wav");
    ASSERT_TRUE(b);
    EXPECT_EQ(a->get(), b->get());
    ASSERT_EQ((*a)->frames, 2u);
    // Frames keep their loudness ratio: the second is half as loud as the first.
    std::vector<float> first(96), second(96);
    wt::picture_of(**a, true, first, 0.0f);
    wt::picture_of(**a, true, second, 1.0f);
    EXPECT_NEAR(*std::max_element(first.begin(), first.end()), 1.0f, 1e-3);
    EXPECT_NEAR(*std::max_element(second.begin(), second.end()), 0.5f, 1e-3);

    // The last loaded bank stays alive while nobody holds it.
    const wt::Bank* held = a->get();
    a = wt::user_bank("missing.wav"); // a failure does not replace it
    b = wt::user_bank("missing.wav");
    auto again = wt::user_bank("share.wav");
    ASSERT_TRUE(again);
    EXPECT_EQ(again->get(), held);
}

TEST(WavetableCache, ReportsItsMessages) {
    FolderScope folder;
    write_file(folder / "notwav.wav", Bytes{'h', 'e', 'l', 'l', 'o'});
    write_file(folder / "short.wav", wav_file({0.1, 0.2}));
    fs::create_directories(folder / "dir.wav");
    write_file(folder / "huge.wav", table_file(1));
    fs::resize_file(folder / "huge.wav", 5ull << 30); // sparse: takes no room
    struct Case {
        const char* name;
        std::string message;
    };
    const Case cases[] = {
        {"nothing.wav", "'nothing.wav' is not in the modules folder"},
        {"dir.wav", "'dir.wav' is not in the modules folder"},
        {"notwav.wav", "'notwav.wav': not a WAV file"},
        {"short.wav", "'short.wav': too short for a wavetable"},
        {"huge.wav", "'huge.wav': too large for a WAV file"},
        {"../x.wav", "'../x.wav' is not a file of the modules folder"},
    };
    for (const auto& c : cases) {
        auto r = wt::user_bank(c.name);
        ASSERT_FALSE(r) << c.name;
        EXPECT_EQ(r.error(), c.message);
    }
    wt::set_folder(std::nullopt);
    EXPECT_EQ(wt::user_bank("x.wav").error(), "no modules folder");
}

TEST(WavetableCache, FailedLoadsWaitForTheFileToChange) {
    FolderScope folder;
    const fs::path file = folder / "later.wav";
    Bytes bad = table_file(1);
    bad[0] = 'X';
    write_file(file, bad);
    ASSERT_EQ(wt::user_bank("later.wav").error(), "'later.wav': not a WAV file");

    // Mended in place with the same size and time: the kept message still answers.
    const auto time = fs::last_write_time(file);
    write_file(file, table_file(1));
    fs::last_write_time(file, time);
    EXPECT_EQ(wt::user_bank("later.wav").error(), "'later.wav': not a WAV file");
    EXPECT_TRUE(folder.changed().empty());

    // A new time makes the poll report it and drop the message; the next load reads it.
    shift_time(file, 5);
    EXPECT_EQ(folder.changed(), std::vector<std::string>{"later.wav"});
    EXPECT_TRUE(wt::user_bank("later.wav"));
    EXPECT_TRUE(folder.changed().empty());
}

TEST(WavetableCache, MissingFilesAreReportedOnceCreated) {
    FolderScope folder;
    ASSERT_FALSE(wt::user_bank("new.wav"));
    EXPECT_TRUE(folder.changed().empty());
    write_file(folder / "new.wav", table_file(1));
    EXPECT_EQ(folder.changed(), std::vector<std::string>{"new.wav"});
    EXPECT_TRUE(wt::user_bank("new.wav"));
    EXPECT_TRUE(folder.changed().empty());
}

// Every plug-in instance's worker reads the changes as a reader of its own:
// each hears of a rewritten table once, whichever asks first and reloads it.
TEST(WavetableCache, RewrittenTablesAreReportedToEveryReaderOnce) {
    FolderScope folder;
    const fs::path file = folder / "live.wav";
    write_file(file, table_file(1));
    auto held = wt::user_bank("live.wav");
    ASSERT_TRUE(held);
    std::uint64_t other = wt::table_change_count();
    EXPECT_TRUE(folder.changed().empty());

    write_file(file, table_file(2));
    shift_time(file, 3);
    EXPECT_EQ(folder.changed(), std::vector<std::string>{"live.wav"});
    EXPECT_TRUE(folder.changed().empty());
    auto fresh = wt::user_bank("live.wav");
    ASSERT_TRUE(fresh);
    EXPECT_EQ((*fresh)->frames, 2u);
    EXPECT_EQ((*held)->frames, 1u); // the old version lives on while it is held
    // The cache is current again, yet the other reader still hears of it.
    EXPECT_EQ(wt::changed_tables(other), std::vector<std::string>{"live.wav"});
    EXPECT_TRUE(wt::changed_tables(other).empty());
    EXPECT_TRUE(folder.changed().empty());
}
