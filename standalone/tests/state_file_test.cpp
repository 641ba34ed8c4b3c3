// The state file: its text, writing it, and restoring from it.
#include "kelplugin/standalone/state_file.hpp"

#include "kelplugin/params.hpp"
#include "kelplugin/shared.hpp"

#include "kel_testing/planted.hpp"
#include "kel_testing/temp_dir.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

namespace {

namespace fs = std::filesystem;
using namespace kelplugin;
using namespace kelplugin::standalone;

struct StateFile : ::testing::Test {
    fs::path dir = fs::temp_directory_path() /
                   ("kel_state_" + std::to_string(::getpid()) + "_" +
                    ::testing::UnitTest::GetInstance()->current_test_info()->name());
    void SetUp() override { fs::remove_all(dir); }
    void TearDown() override { fs::remove_all(dir); }
    std::string read() const {
        std::ifstream in(dir / "standalone.json", std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    void write(const std::string& text) const {
        fs::create_directories(dir);
        std::ofstream(dir / "standalone.json", std::ios::binary) << text;
    }
};

TEST_F(StateFile, TextIsCompactSortedAndKeepsSinglePrecision) {
    KelParams p;
    p.set_plain(1, -30.0);
    p.set_plain(3, 2.0);
    p.set_plain(5, 133.0);
    p.set_plain(4, 1.0);
    p.set_plain(9, 1.0);
    p.set_plain(102, 0.1);
    p.shared()->window[0] = 1600;
    p.shared()->window[1] = 900;
    const std::string text = state_of(p);
    EXPECT_EQ(text.find(' '), std::string::npos);
    EXPECT_TRUE(text.starts_with(
        R"({"fields":{"editor-state":"{\"size\":[1600,900]}","patch":"null","play":)"))
        << text;
    const auto params_at = text.find(R"("params":{"clock_sync":{"bool":false},"g2_rate":)");
    ASSERT_NE(params_at, std::string::npos) << text;
    EXPECT_LT(params_at, text.find(R"("version":"1.2.0"})"));
    EXPECT_NE(text.find(R"("gain":{"f32":0.03162277489900589})"), std::string::npos) << text;
    EXPECT_NE(text.find(R"("morph2":{"f32":0.10000000149011612})"), std::string::npos);
    EXPECT_NE(text.find(R"("tempo":{"i32":133})"), std::string::npos);
    EXPECT_NE(text.find(R"("variation":{"i32":2})"), std::string::npos);
    EXPECT_NE(text.find(R"("run":{"bool":true})"), std::string::npos);
    // Separate outputs and several cores are not kept.
    for (const auto& [id, desc] : {std::pair{9u, "Separate"}, std::pair{10u, "cores"}})
        EXPECT_EQ(text.find(desc), std::string::npos) << id;

    p.shared()->window[1] = 0;
    EXPECT_EQ(state_of(p).find("editor-state"), std::string::npos);
}

TEST_F(StateFile, SavesBesideAndRenamesAndASecondSaveIsTheSame) {
    KelParams p;
    p.set_plain(1, 0.0);
    save_state(p, dir);
    const std::string first = read();
    EXPECT_NE(first.find(R"("gain":{"f32":1.0})"), std::string::npos) << first;
    save_state(p, dir);
    EXPECT_EQ(read(), first);
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator{}), 1);
}

// A state file the user made private stays private through saves.
TEST_F(StateFile, ASaveKeepsTheFilesMode) {
    KelParams p;
    save_state(p, dir);
    const std::string first = read();
    fs::permissions(dir / "standalone.json", fs::perms::owner_read | fs::perms::owner_write);
    p.set_plain(1, -6.0);
    ASSERT_TRUE(save_state(p, dir));
    EXPECT_NE(read(), first);
    EXPECT_EQ(fs::status(dir / "standalone.json").permissions(),
              fs::perms::owner_read | fs::perms::owner_write);
}

TEST_F(StateFile, RestoresParametersWindowAndKeptState) {
    KelParams source;
    source.set_plain(1, -30.0);
    source.set_plain(5, 90.0);
    source.set_plain(9, 1.0);
    source.shared()->window[0] = 1600;
    source.shared()->window[1] = 900;
    save_state(source, dir);

    KelParams p;
    p.set_plain(9, 1.0);
    const auto changes = p.shared()->changes.load();
    restore(p, dir);
    EXPECT_NEAR(*p.get_plain(1), -30.0, 1e-5);
    EXPECT_EQ(*p.get_plain(5), 90.0);
    EXPECT_EQ(*p.get_plain(9), 1.0); // untouched: not in the file
    EXPECT_EQ(p.shared()->window[0].load(), 1600u);
    EXPECT_EQ(p.shared()->window[1].load(), 900u);
    EXPECT_EQ(p.shared()->changes.load(), changes + 1);
    // The output level jumps: no ramp from the old value.
    EXPECT_NEAR(p.next_output_db(), -30.0, 1e-5);
    std::lock_guard guard(p.shared()->loaded.lock);
    ASSERT_TRUE(p.shared()->loaded.value);
    const std::string kept(p.shared()->loaded.value->begin(), p.shared()->loaded.value->end());
    EXPECT_NE(kept.find("\"window\":[1600,900]"), std::string::npos) << kept;
}

TEST_F(StateFile, LowGainReadsAsTheFloorAndOtherFilesChangeNothing) {
    write(R"({"fields":{},"params":{"gain":{"f32":0.0}},"version":"1.2.0"})");
    KelParams p;
    restore(p, dir);
    // -120 dB, held at the level's lowest value.
    EXPECT_EQ(*p.get_plain(1), param_descs()[p_output].min);

    for (const char* text : {"[1,2]", "not json", ""}) {
        write(text);
        KelParams q;
        q.set_plain(5, 99.0);
        restore(q, dir);
        EXPECT_EQ(*q.get_plain(5), 99.0) << text;
        std::lock_guard guard(q.shared()->loaded.lock);
        EXPECT_FALSE(q.shared()->loaded.value) << text;
    }
    // No file, or a folder in its place: nothing happens.
    fs::remove_all(dir);
    KelParams r;
    restore(r, dir);
    EXPECT_EQ(r.shared()->window[0].load(), 0u);
    fs::create_directories(dir / "standalone.json");
    EXPECT_FALSE(restore(r, dir));
    EXPECT_EQ(r.shared()->window[0].load(), 0u);
}

// A session restored but not yet applied when the program ends (the worker
// still scans the modules folder) is saved as it came, never as no patch.
TEST_F(StateFile, ASessionNotYetAppliedIsSavedAsItCame) {
    const std::string patch =
        R"({\"path\":\"/p/Session.json\",\"bytes\":[123,125],\"edited\":true})";
    const std::string play = R"({\"patch\":7,\"variation\":1,\"dials\":[[0.5]]})";
    write(R"({"fields":{"patch":")" + patch + R"(","play":")" + play +
          R"("},"params":{},"version":"1.2.0"})");
    KelParams p;
    EXPECT_FALSE(restore(p, dir));
    save_state(p, dir);
    const std::string saved = read();
    EXPECT_NE(saved.find(R"("patch":")" + patch + R"(")"), std::string::npos) << saved;
    EXPECT_NE(saved.find(R"("play":"{\"patch\":7,\"variation\":1,\"dials\":[[0.5,)"),
              std::string::npos)
        << saved;
}

// A file cut short, or one whose patch doesn't read, is kept aside before the
// next save writes over it, and the window is told where.
TEST_F(StateFile, AnUnreadableFileIsKeptAsideAndTheNoticeSaysWhere) {
    KelParams source;
    source.set_plain(5, 90.0);
    save_state(source, dir);
    const std::string whole = read();
    const std::string cases[] = {
        whole.substr(0, whole.size() / 2),
        R"({"fields":{"patch":"{\"path\":"},"params":{"tempo":{"i32":91}},"version":"1.2.0"})",
    };
    for (const std::string& text : cases) {
        SCOPED_TRACE(text);
        write(text);
        KelParams p;
        const auto notice = restore(p, dir);
        ASSERT_TRUE(notice);
        EXPECT_NE(notice->find((dir / "standalone.json.bad").string()), std::string::npos)
            << *notice;
        save_state(p, dir);
        std::ifstream in(dir / "standalone.json.bad", std::ios::binary);
        std::stringstream kept;
        kept << in.rdbuf();
        EXPECT_EQ(kept.str(), text);
    }
    // What did read still applies, and the notice names what was left out, a
    // value that doesn't read as well as a field, the verb going with its
    // nouns; the log says why.
    const struct {
        std::string fields, params;
        const char* named;
        const char* logged;
    } parts[] = {
        {R"("patch":"{\"path\":")", "",
         "The last session's patch couldn't be read and was left out",
         R"(Warning: The app's saved "patch" didn't read and is left out: )"},
        {R"("editor-state":"{\"size\":[1]}","patch":"{\"path\":")", "",
         "The last session's patch and window size couldn't be read and were left out",
         R"(Warning: The app's saved "editor-state" didn't read)"},
        {R"("play":"[]")", "",
         "The last session's variation dials couldn't be read and were left out",
         R"(Warning: The app's saved "play" didn't read)"},
        {"", R"("run":{"bool":true},"tempo":{"i32":"fast"},)",
         "The last session's tempo couldn't be read and was left out",
         R"(Warning: The app's saved "tempo" didn't read and is left out: "i32" holds "fast", not a number)"},
        {R"("patch":"{\"path\":")", R"("morph3":{"f32":"high"},)",
         "The last session's patch and Macro 3 knob couldn't be read and were left out",
         R"(Warning: The app's saved "morph3" didn't read)"},
    };
    for (const auto& part : parts) {
        SCOPED_TRACE(part.fields + part.params);
        write(R"({"fields":{)" + part.fields + R"(},"params":{)" + part.params +
              R"("variation":{"i32":3}},"version":"1.2.0"})");
        KelParams q;
        q.set_plain(5, 133.0);
        ::testing::internal::CaptureStderr();
        const auto notice = restore(q, dir);
        const std::string log = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(*q.get_plain(3), 3.0);
        EXPECT_EQ(*q.get_plain(5), 133.0); // a tempo that doesn't read stays as it was
        ASSERT_TRUE(notice);
        EXPECT_NE(notice->find(part.named), std::string::npos) << *notice;
        EXPECT_NE(notice->find("the rest is restored"), std::string::npos) << *notice;
        EXPECT_EQ(notice->find("afresh"), std::string::npos) << *notice;
        EXPECT_NE(log.find(part.logged), std::string::npos) << log;
    }
    // A sound file gives no notice.
    save_state(source, dir);
    KelParams r;
    EXPECT_FALSE(restore(r, dir));
}

// Whatever stands under the names a save writes (a link to one of the user's
// files, a pipe, a file left by a crash), at the state file, at the temporary
// name an earlier version used, or where an unreadable file is kept aside, is
// never followed, opened or waited on: the save replaces the name and ends.
TEST(StateFilePlanted, ASaveNeitherFollowsNorWaitsOnWhatStandsUnderItsNames) {
    using kel_testing::Planted;
    for (const char* name : {"standalone.json", "standalone.json.tmp", "standalone.json.bad"})
        for (Planted p : kel_testing::every_plant) {
            SCOPED_TRACE(std::string(kel_testing::name_of(p)) + " at " + name);
            kel_test::TempDir dir, elsewhere;
            const fs::path user_file = elsewhere.path() / "mine.txt";
            std::ofstream(user_file) << "the user's own";
            const fs::path state = dir.path() / "standalone.json";
            const fs::path planted = dir.path() / name;
            // An unreadable state file is kept aside at the start.
            const bool aside = planted.extension() == ".bad";
            if (aside)
                std::ofstream(state) << "{not a state";
            ASSERT_TRUE(kel_testing::plant(p, planted, user_file));
            KelParams params;
            params.set_plain(5, 97.0);
            ASSERT_TRUE(kel_testing::returns(
                [&] {
                    restore(params, dir.path());
                    save_state(params, dir.path());
                },
                {planted}))
                << "the save waited on what was planted";
            EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(state)));
            std::ifstream in(state);
            const std::string saved{std::istreambuf_iterator<char>(in), {}};
            EXPECT_NE(saved.find(R"("tempo":{"i32":97})"), std::string::npos) << saved;
            std::ifstream mine(user_file);
            EXPECT_EQ(std::string(std::istreambuf_iterator<char>(mine), {}), "the user's own");
            EXPECT_FALSE(fs::exists(kel_testing::nowhere_for(planted)));
            if (aside) {
                EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(planted)));
                std::ifstream kept(planted);
                EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "{not a state");
            }
        }
}

} // namespace
