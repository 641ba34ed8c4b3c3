/*
 * Checks how settings are read, saved and located, with real files in temporary folders and the
 * environment pointed at them. Reading always yields a usable record, falling back to defaults for
 * the whole file or just the damaged part, while saving returns an error when it fails and nothing
 * when it succeeds. The cached look at the folder choices is tested by setting file times by hand.
 * The scoped variables must outlive the calls that look up the data folder.
 */
#include "kelplugin/settings.hpp"

#include "kel_testing/temp_dir.hpp"
#include "kelplugin/files.hpp"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <fstream>

namespace kelplugin::settings {
namespace {

namespace fs = std::filesystem;
using kel_test::ScopedEnv;
using kel_test::TempDir;

// Replaces the whole content. The stream is closed when the statement ends, so a file time set
// afterwards isn't overwritten by a late flush.
void write(const fs::path& p, std::string_view text) {
    std::ofstream(p, std::ios::binary | std::ios::trunc) << text;
}

// One file content with the record it should give. expect changes only the fields that differ from
// the defaults, so an empty one means that nothing in the file was used.
struct ReadCase {
    const char* name;
    const char* text;
    bool warns;
    void (*expect)(Settings&); // turns the defaults into the expected record
};

// Damage has two reaches. A wrong type at the top level, a repeated key or a syntax error drops
// the whole file with a warning, so notes_open is lost along with a bad keyboard_open. A wrong
// value inside layout, or an unknown word for the bank or MIDI, falls back alone and silently, so
// notes_open or theme beside it is kept.
const ReadCase read_cases[] = {
    {"empty object", "{}", false, [](Settings&) {}},
    {"not a boolean", R"({"notes_open": true, "keyboard_open": "yes"})", true, [](Settings&) {}},
    {"damaged layout only", R"({"layout": {"keyboard_height": "big"}, "notes_open": true})", false,
     [](Settings& s) { s.notes_open = true; }},
    {"integer height", R"({"layout": {"keyboard_height": 200}})", false,
     [](Settings& s) { s.layout.keyboard_height = 200.0f; }},
    {"three areas", R"({"layout": {"areas": [true, true, true]}, "theme": "Dusk"})", false,
     [](Settings& s) { s.theme = "Dusk"; }},
    {"unknown bank word", R"({"patch_bank": "USER"})", false, [](Settings&) {}},
    {"library bank", R"({"patch_bank": "library"})", false,
     [](Settings& s) { s.patch_bank = PatchBank::library; }},
    {"bank not a string", R"({"patch_bank": 1})", true, [](Settings&) {}},
    {"unknown midi", R"({"standalone": {"output": "hw", "midi": "all"}})", false, [](Settings&) {}},
    {"midi port", R"({"standalone": {"input": "mic", "midi": {"port": "Keys"}}})", false,
     [](Settings& s) {
         s.standalone.input = "mic";
         s.standalone.midi = {MidiInput::Kind::port, "Keys"};
     }},
    {"nested syntax error", R"({"layout": {"keyboard_height": }})", true, [](Settings&) {}},
    {"repeated key", R"({"theme": "a", "theme": "b"})", true, [](Settings&) {}},
    {"top-level array", "[]", true, [](Settings&) {}},
    {"trailing text", "{} x", true, [](Settings&) {}},
    {"unknown keys skipped", R"( {"future": [1, {"x": null}], "samples_dir": "/s",
        "unsigned_modules": true, "no_update_check": true, "keyboard": null} )",
     false,
     [](Settings& s) {
         s.samples_dir = "/s";
         s.unsigned_modules = true;
         s.no_update_check = true;
     }},
};

TEST(SettingsRead, TableOfFiles) {
    TempDir dir;
    fs::path file = dir.path() / "settings.json";
    for (const ReadCase& c : read_cases) {
        SCOPED_TRACE(c.name);
        write(file, c.text);
        // Started anew for each case, so a warning from one file can't be taken for the next
        // one's.
        testing::internal::CaptureStderr();
        Settings got = Settings::read(file);
        std::string log = testing::internal::GetCapturedStderr();
        Settings want;
        c.expect(want);
        EXPECT_EQ(got, want);
        if (c.warns)
            EXPECT_EQ(
                log.rfind("Warning: Ignoring invalid settings file " + file.string() + ": ", 0), 0u)
                << log;
        else
            EXPECT_EQ(log, "");
    }
}

// A file that isn't UTF-8 is treated like a missing one, without the warning that broken JSON
// gets.
TEST(SettingsRead, MissingOrNotUtf8GivesDefaultsSilently) {
    TempDir dir;
    write(dir.path() / "bad.json", "{\"theme\": \"\xff\"}");
    testing::internal::CaptureStderr();
    EXPECT_EQ(Settings::read(dir.path() / "none.json"), Settings{});
    EXPECT_EQ(Settings::read(dir.path() / "bad.json"), Settings{});
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

TEST(SettingsSave, DefaultsMatchTheGoldenFile) {
    TempDir dir;
    // Neither folder exists yet, so save has to create the whole path.
    ScopedEnv data("KELVANE_DATA_DIR", (dir.path() / "nested" / "data").string());
    ASSERT_FALSE(Settings{}.save());
    auto golden = read_file(KEL_TEST_SOURCE_DIR "/tests/golden/default_settings.json");
    ASSERT_TRUE(golden);
    EXPECT_EQ(read_file(dir.path() / "nested" / "data" / "settings.json"), golden);
    // No temporary file stays behind.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path() / "nested" / "data"),
                            fs::directory_iterator()),
              1);
}

// The record is compared as a whole after a trip through the file. 200.5, 90 and 0.25 are exact in
// binary, so equality can be asked of the floats.
TEST(SettingsSave, EveryFieldReadsBack) {
    TempDir dir;
    ScopedEnv data("KELVANE_DATA_DIR", dir.path().string());
    Settings s;
    s.user_patch_dir = "/home/u/Patches";
    s.patch_bank = PatchBank::user;
    s.keyboard = "Pads";
    s.keyboard_open = true;
    s.layout = {200.5f, 90.0f, {false, true}, 0.25f};
    s.modules_dir = "/m";
    s.samples_dir = "/s";
    s.standalone = {"Out", std::nullopt, {MidiInput::Kind::none, {}}};
    s.theme = "Paper";
    s.unsigned_modules = true;
    s.no_update_check = true;
    ASSERT_FALSE(s.save());
    EXPECT_EQ(Settings::load(), s);
    // A port carries a name and is stored as an object, unlike the plain kinds, so it gets a trip
    // of its own. This save also replaces a file that already exists.
    s.standalone.midi = {MidiInput::Kind::port, "Port 1"};
    ASSERT_FALSE(s.save());
    EXPECT_EQ(Settings::load(), s);
}

TEST(SettingsSave, PathThatIsNotUtf8FailsAndKeepsTheOldFile) {
    TempDir dir;
    ScopedEnv data("KELVANE_DATA_DIR", dir.path().string());
    write(dir.path() / "settings.json", "{}");
    Settings s;
    // JSON text must be UTF-8 and this byte never occurs in it, so the path can't be stored. The
    // failure has to come before the old file is touched.
    s.modules_dir = fs::path("/m/\xff");
    auto error = s.save();
    ASSERT_TRUE(error);
    EXPECT_EQ(error->kind, IoError::Kind::other);
    EXPECT_EQ(read_file(dir.path() / "settings.json"), "{}");
}

// A save that fails says so in the log, as the editor goes on with the
// choice in memory.
TEST(SettingsSave, AFailureIsSaidInTheLog) {
    struct Case {
        const char* what;
        // Puts an obstacle in the way before the save, at the data folder or at the file inside
        // it.
        void (*block)(const fs::path& data);
    };
    // The first folder isn't empty, so it can't be removed or replaced as an empty one could. In
    // the second case no path below data can be opened at all.
    const Case cases[] = {
        {"a folder in the file's place",
         [](const fs::path& data) { fs::create_directories(data / "settings.json" / "inside"); }},
        {"a file in the data folder's place", [](const fs::path& data) { write(data, "a file"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        const fs::path data = dir.path() / "data";
        c.block(data);
        ScopedEnv folder("KELVANE_DATA_DIR", data.string());
        // Kept beside the data folder rather than in it, as the log must stay writable while the
        // data folder is blocked.
        ScopedEnv log("KELVANE_LOG_FILE", (dir.path() / "log.txt").string());
        ASSERT_TRUE(Settings{}.save());
        // A missing log becomes an empty text, so the check below fails with a message instead of
        // reading a value that isn't there.
        const std::string said = read_file(dir.path() / "log.txt").value_or("");
        EXPECT_TRUE(said.starts_with("Warning: Couldn't save the settings in " +
                                     (data / "settings.json").string() + ": "))
            << said;
    }
}

// With all three variables unset there is nowhere to save. Saving reports that, while load still
// gives the defaults and modules_dir gives no folder.
TEST(SettingsSave, NoDataFolder) {
    ScopedEnv data("KELVANE_DATA_DIR", std::nullopt);
    ScopedEnv xdg("XDG_DATA_HOME", std::nullopt);
    ScopedEnv home("HOME", std::nullopt);
    auto error = Settings{}.save();
    ASSERT_TRUE(error);
    EXPECT_EQ(error->kind, IoError::Kind::not_found);
    EXPECT_EQ(error->message, "no user data directory");
    EXPECT_EQ(Settings::load(), Settings{});
    EXPECT_FALSE(modules_dir());
}

TEST(Folders, FromTheEnvironment) {
    {
        ScopedEnv data("KELVANE_DATA_DIR", "");
        EXPECT_EQ(data_dir(), fs::path());
        EXPECT_EQ(kelvane_dir(), fs::path());
    }
    ScopedEnv data("KELVANE_DATA_DIR", std::nullopt);
    ScopedEnv home("HOME", "/home/u");
    {
        // A relative XDG_DATA_HOME is ignored, as the XDG rules ask, and the folder under HOME is
        // used. An absolute one comes before HOME.
        ScopedEnv xdg("XDG_DATA_HOME", "relative/share");
        EXPECT_EQ(data_dir(), fs::path("/home/u/.local/share/Kelvane/Kelvane Rivirav"));
        EXPECT_EQ(kelvane_dir(), fs::path("/home/u/.local/share/Kelvane"));
    }
    ScopedEnv xdg("XDG_DATA_HOME", "/x");
    EXPECT_EQ(data_dir(), fs::path("/x/Kelvane/Kelvane Rivirav"));
}

// The answer is cached under the file's size and modification time, so tests must control both:
// each write is followed by setting the time, since writing changes it.
TEST(ChosenIn, ReadsAgainOnlyAfterASizeOrTimeChange) {
    TempDir dir;
    fs::path file = dir.path() / "settings.json";
    EXPECT_EQ(chosen_in(file), FolderChoices{});
    write(file, R"({"modules_dir": "/a", "unsigned_modules": true})");
    // The first entry is the access time, the second the modification time, which is the one that
    // counts here.
    timespec fixed[2] = {{1000, 5}, {1000, 5}};
    ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), fixed, 0), 0);
    EXPECT_EQ(chosen_in(file), (FolderChoices{"/a", true, std::nullopt}));
    // Same size, same time: the old answer stands.
    write(file, R"({"modules_dir": "/b", "unsigned_modules": true})");
    ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), fixed, 0), 0);
    EXPECT_EQ(chosen_in(file), (FolderChoices{"/a", true, std::nullopt}));
    // Another nanosecond is a change.
    fixed[1].tv_nsec = 6;
    ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), fixed, 0), 0);
    EXPECT_EQ(chosen_in(file), (FolderChoices{"/b", true, std::nullopt}));
    // So is another size, even at the same time.
    write(file, R"({"samples_dir": "/s", "keyboard_open": "yes"})");
    // The text is 45 bytes against 47 before, which alone forces a new read. Its wrong
    // keyboard_open then drops the whole file, so neither the new samples folder nor the earlier
    // /b remains.
    ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), fixed, 0), 0);
    testing::internal::CaptureStderr();
    EXPECT_EQ(chosen_in(file), FolderChoices{});
    EXPECT_NE(testing::internal::GetCapturedStderr().find("Ignoring invalid settings file"),
              std::string::npos);
}

// The first answer is made with no settings file, and it must not stick: the choice written next
// is seen by the following call in the same process.
TEST(ChosenIn, ModulesFolderFollowsTheChoice) {
    TempDir dir;
    ScopedEnv data("KELVANE_DATA_DIR", dir.path().string());
    EXPECT_EQ(modules_dir(), dir.path() / "modules");
    write(dir.path() / "settings.json", R"({"modules_dir": "/chosen"})");
    EXPECT_EQ(modules_dir(), fs::path("/chosen"));
}

} // namespace
} // namespace kelplugin::settings
