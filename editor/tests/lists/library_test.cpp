/*
 * Runs read_library on real folders under the system's temporary directory and checks the list it
 * returns. Each LibraryFile pairs a file name with an outcome, either a parsed CompositeDef or an
 * error text, so a bad file appears as an entry of its own and does not end the listing. The tests
 * fill a Folder, call read_library and read the outcomes with std::get_if or error_of. The last
 * test hands in its own directory-reading function, whose static counters have to be set before
 * each call.
 */
#include "kelplugin/editor/patch/library.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sys/stat.h>

using kelplugin::editor::patch::LibraryFile;
using kelplugin::editor::patch::read_library;
namespace fs = std::filesystem;

namespace {

std::string definition(const char* name) {
    rovivev::composite::CompositeDef def;
    def.name = name;
    def.category = "fx";
    return def.to_json();
}

// A patch file of the older kind, which names its knobs but lists no modules.
std::string a_patch() {
    return R"({"name": "Bass", "voices": 4, "macros": ["Cutoff"]})";
}

// The path joins the process id and the running test's name, so tests in parallel processes do not
// share a folder. It can only be made inside a test, because current_test_info() is null
// elsewhere, and a second one in the same test would wipe the first.
struct Folder {
    fs::path path = fs::temp_directory_path() /
                    ("kel-library-" + std::to_string(::getpid()) + "-" +
                     ::testing::UnitTest::GetInstance()->current_test_info()->name());
    Folder() {
        fs::remove_all(path);
        fs::create_directories(path);
    }
    ~Folder() { fs::remove_all(path); }
    // The temporary stream closes at the end of the statement, so the text is on disk before
    // read_library looks; binary mode keeps the bytes as given.
    void write(const std::string& name, const std::string& text) const {
        std::ofstream(path / name, std::ios::binary) << text;
    }
};

// Null when the outcome holds no error; otherwise it points into f and lasts only as long as f
// does.
const std::string* error_of(const LibraryFile& f) {
    return std::get_if<std::string>(&f.outcome);
}

} // namespace

TEST(ReadLibrary, ReadsJsonFilesInAnyCaseAndSkipsOthers) {
    Folder dir;
    dir.write("b.JSON", definition("B"));
    dir.write("a.json", definition("A"));
    // Differs from b.JSON in case alone, so the count of 3 needs a file system that tells case
    // apart.
    dir.write("B.json", definition("B2"));
    dir.write("c.jsonx", definition("C"));
    dir.write("json", definition("D"));
    dir.write("d.jso", definition("E"));
    dir.write("notes.txt", "hello");

    const auto files = read_library(dir.path);
    ASSERT_EQ(files.size(), 3u);
    EXPECT_EQ(files[0].name, "a.json");
    const auto* a = std::get_if<rovivev::composite::CompositeDef>(&files[0].outcome);
    ASSERT_NE(a, nullptr) << *error_of(files[0]);
    EXPECT_EQ(a->name, "A");
    // b.JSON and B.json sort together, in listing order.
    EXPECT_TRUE((files[1].name == "b.JSON" && files[2].name == "B.json") ||
                (files[1].name == "B.json" && files[2].name == "b.JSON"));
    EXPECT_EQ(error_of(files[1]), nullptr);
    EXPECT_EQ(error_of(files[2]), nullptr);
}

TEST(ReadLibrary, EveryFailureIsAPairWithItsText) {
    Folder dir;
    fs::create_directory(dir.path / "x.json");
    const std::string patch = a_patch();
    ASSERT_FALSE(patch.empty());
    dir.write("patch.json", patch);
    dir.write("bad.json", "{");
    // The byte 0xff never occurs in valid UTF-8, so this fails before its braces matter as JSON.
    dir.write("bytes.json", std::string("\xff\xfe{}", 4));
    ASSERT_EQ(::mkfifo((dir.path / "y.json").c_str(), 0600), 0);
    {
        std::ofstream big(dir.path / "z.json", std::ios::binary);
        // Seeking to the limit and writing one byte makes the file exactly one byte too large
        // without writing the rest. The enclosing block closes the stream so the size is final
        // before the read.
        big.seekp(std::streamoff(kelplugin::editor::patch::max_definition_bytes));
        big.put('}');
    }

    // Returns at once: the FIFO has no writer and is not waited for.
    const auto files = read_library(dir.path);
    ASSERT_EQ(files.size(), 6u);
    std::map<std::string, std::string> errors;
    for (const LibraryFile& f : files) {
        ASSERT_NE(error_of(f), nullptr) << f.name;
        errors[f.name] = *error_of(f);
    }
    EXPECT_EQ(errors["x.json"], "Is a directory");
    EXPECT_EQ(errors["y.json"], "not a regular file");
    EXPECT_EQ(errors["z.json"], "the file is larger than 16 MiB");
    EXPECT_EQ(errors["bytes.json"], "stream did not contain valid UTF-8");
    EXPECT_NE(errors["patch.json"].find("modules"), std::string::npos);
    EXPECT_EQ(errors["patch.json"], rovivev::composite::CompositeDef::from_json(patch).error());
    EXPECT_FALSE(errors["bad.json"].empty());
}

TEST(ReadLibrary, EmptyAndMissingFoldersGiveNothing) {
    Folder dir;
    EXPECT_TRUE(read_library(dir.path).empty());
    EXPECT_TRUE(read_library(dir.path / "missing").empty());
    EXPECT_TRUE(read_library(std::nullopt).empty());
}

namespace {

// The system's readdir, but failing on chosen calls (counted from 1).
struct FailingReads {
    // Static because read has no object to keep state in; the counts carry over from one case to
    // the next unless reset.
    static inline int calls = 0;
    static inline int fail_from = 0; // 0: never
    static inline int fail_to = 0;
    static dirent* read(DIR* dir) {
        ++calls;
        // Both ends are included. readdir returns null at the end of a folder too, and errno is
        // what marks this null as a failure. The real readdir is not called, so the entry it would
        // have given is still there for the next call.
        if (fail_from != 0 && calls >= fail_from && calls <= fail_to) {
            errno = EIO;
            return nullptr;
        }
        return ::readdir(dir);
    }
};

} // namespace

TEST(ReadLibrary, AnEntryThatFailsIsSkippedAndTheListingGoesOn) {
    Folder dir;
    dir.write("a.json", definition("A"));
    dir.write("b.json", definition("B"));
    dir.write("c.json", definition("C"));
    // With 2 to 2, call 1 is real, call 2 fails and call 3 carries on, so all three files are
    // listed. With 1 to 5, the real reads begin at call 6. In the last case no call in reach
    // succeeds, so the test ends only because read_library gives up by itself.
    struct Case {
        const char* name;
        int fail_from, fail_to;
        std::size_t listed;
    } cases[] = {
        {"one failure in the middle", 2, 2, 3},
        {"a few in a row", 1, 5, 3},
        {"a folder that keeps failing ends the listing", 1, 1 << 30, 0},
    };
    for (const Case& c : cases) {
        FailingReads::calls = 0;
        FailingReads::fail_from = c.fail_from;
        FailingReads::fail_to = c.fail_to;
        EXPECT_EQ(read_library(dir.path, &FailingReads::read).size(), c.listed) << c.name;
    }
}
