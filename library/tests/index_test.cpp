/*
 * Checks the index of installed items and the file helpers beneath it, mostly against real files
 * in temporary folders. Entries made by one small helper pass through the in-memory index, out to
 * its JSON text and back, so a change of format shows as a text mismatch or a failed round trip. A
 * change on disk follows one sequence: take the lock, read for change, put, write. The file tests
 * check bytes and names on disk as well as return values, because a helper must neither leave
 * partial files nor lose copies the user already had.
 */
#include "kel_testing/temp_dir.hpp"
#include "kelplugin/files.hpp"
#include "kelplugin/library/index.hpp"
#include "support.hpp"

#include <gtest/gtest.h>
#include <sodium.h>
#include <sys/stat.h>

#include <thread>

namespace lib = kelplugin::library;
namespace fs = std::filesystem;

namespace {

TEST(LibraryError, Texts) {
    EXPECT_EQ(lib::Error::refused("module_in_use", "Bass plays Moog.").text(), "Bass plays Moog.");
    EXPECT_EQ(lib::Error::incomplete("wt/a.wav").text(),
              "wt/a.wav didn't arrive whole. Try again.");
    EXPECT_EQ(lib::Error::unreachable().text(),
              "Couldn't reach the Community Library at kelvane.com. Check the internet connection "
              "and try again.");
    EXPECT_EQ(lib::Error::signed_out().text(),
              "Sign in to kelvane.com first (you were signed out).");
    EXPECT_EQ(lib::Error::write_failed("x").text(), "Couldn't write the files: x");
}

TEST(Places, Names) {
    auto plain = lib::Places::of("/d", "/m", std::nullopt);
    EXPECT_EQ(plain.patch_folder, "/d/Library");
    EXPECT_EQ(plain.index_file, "/d/library.json");
    // The optional fourth argument moves only the patches: the index stays in the data folder and
    // the modules stay in theirs. The environment's name goes into the patch folder and the index
    // file, so two environments sharing a data folder keep separate lists.
    auto staging = lib::Places::of("/d", "/m", "staging", fs::path("/b"));
    EXPECT_EQ(staging.patch_folder, "/b/Library (staging)");
    EXPECT_EQ(staging.index_file, "/d/library-staging.json");
    EXPECT_EQ(staging.module_folder, "/m");
}

// Fills in a version and a path because parsing rejects an entry without a version. Entries made
// with the default path share "/p/a.json", which is harmless where entries are matched by item.
lib::Installed entry(std::string item, std::string path = "/p/a.json") {
    lib::Installed e;
    e.item = std::move(item);
    e.version = 1;
    e.path = std::move(path);
    return e;
}

TEST(Index, TextIsExact) {
    // An empty index still writes its "items" key, and the text has no newline at the end.
    EXPECT_EQ(lib::Index::text({}), "{\n  \"items\": []\n}");
    lib::Installed e = entry("a");
    e.kind = "bundle";
    e.files = {{"wt/x.wav", "ab"}};
    e.shared = true;
    e.modules = {"m"};
    e.module = "native/A/B";
    // The first entry sets the optional fields and the second leaves them out. In the text below,
    // "shared", "modules" and "module" vanish when false or empty, while "files" is written even
    // as an empty list.
    const std::vector<lib::Installed> items{e, entry("b")};
    auto text = lib::Index::text(items);
    ASSERT_TRUE(text);
    EXPECT_EQ(*text, R"({
  "items": [
    {
      "item": "a",
      "kind": "bundle",
      "name": "",
      "slug": "",
      "page": "",
      "author_id": "",
      "author": "",
      "version": 1,
      "path": "/p/a.json",
      "sha256": "",
      "files": [
        {
          "path": "wt/x.wav",
          "sha256": "ab"
        }
      ],
      "shared": true,
      "modules": [
        "m"
      ],
      "module": "native/A/B"
    },
    {
      "item": "b",
      "kind": "",
      "name": "",
      "slug": "",
      "page": "",
      "author_id": "",
      "author": "",
      "version": 1,
      "path": "/p/a.json",
      "sha256": "",
      "files": []
    }
  ]
})");
    EXPECT_EQ(lib::Index::parse(*text)->items, items);
}

TEST(Index, ReadingIsAllOrNothing) {
    EXPECT_EQ(lib::Index::parse(R"({"items":[{"item":"a","version":1,"path":"p"}]})")->items,
              std::vector{entry("a", "p")});
    // The second entry lacks its version, so the good first entry is dropped with it: a half-read
    // index written back would lose items.
    EXPECT_FALSE(lib::Index::parse(
        R"({"items":[{"item":"a","version":1,"path":"p"},{"item":"b","path":"p"}]})"));
    // A repeated key is an error; neither of the two values wins.
    EXPECT_FALSE(
        lib::Index::parse(R"({"items":[{"item":"a","item":"b","version":1,"path":"p"}]})"));
    EXPECT_FALSE(lib::Index::parse(R"({"items":[]} x)"));
    kel_test::TempDir dir;
    // A missing file counts as an empty index, unlike a file that can't be parsed.
    EXPECT_TRUE(lib::Index::read(dir.path() / "missing.json").items.empty());
}

TEST(Index, PutAndByItem) {
    // "a" is listed twice. Putting a new "a" removes both old entries and appends the new one, so
    // four entries become three in the order b, c, a. The entries b and c have the same path as
    // the old "a" and stay, so put matches by item, not by path.
    lib::Index index{{entry("a"), entry("b"), entry("a"), entry("c")}};
    lib::Installed again = entry("a", "/new");
    index.put(again);
    ASSERT_EQ(index.items.size(), 3u);
    EXPECT_EQ(index.items[0].item, "b");
    EXPECT_EQ(index.items[1].item, "c");
    EXPECT_EQ(index.by_item("a")->path, "/new");
    EXPECT_EQ(index.by_item("z"), nullptr);
}

TEST(Index, WriteRefusesPathsThatAreNotText) {
    kel_test::TempDir dir;
    // The byte 0xff never occurs in valid UTF-8, so this path can't be written as JSON text. The
    // write must fail before it creates the file, which the last check confirms.
    auto bad = entry("a", std::string("/p/\xff.json"));
    auto r = lib::Index::write(std::vector{bad}, dir.path() / "library.json");
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), lib::Error::unreadable());
    EXPECT_FALSE(fs::exists(dir.path() / "library.json"));
}

TEST(Index, UnreadableIndexIsMovedAsideBeforeAChange) {
    kel_test::TempDir dir;
    const fs::path file = dir.path() / "library.json";
    ASSERT_TRUE(kelplugin::write_text(file, "{broken"));
    // The first name for the set-aside copy is already taken, so the broken index must go to
    // "library.json.bad 2" and leave the older copy untouched.
    ASSERT_TRUE(kelplugin::write_text(dir.path() / "library.json.bad", "older"));
    EXPECT_TRUE(lib::Index::read_for_change(file).items.empty());
    EXPECT_FALSE(fs::exists(file));
    EXPECT_EQ(kelplugin::read_file(dir.path() / "library.json.bad"), "older");
    EXPECT_EQ(kelplugin::read_file(dir.path() / "library.json.bad 2"), "{broken");
}

// What counts as present depends on the kind: a bundle's path is a folder, so an existing folder
// is enough, but the same folder doesn't count as a compiled module.
TEST(Index, IsThere) {
    kel_test::TempDir dir;
    auto e = entry("a", (dir.path() / "native").string());
    e.kind = "bundle";
    EXPECT_FALSE(e.is_there());
    fs::create_directory(dir.path() / "native");
    EXPECT_TRUE(e.is_there());
    e.kind = "compiled";
    EXPECT_FALSE(e.is_there());
}

TEST(Files, Sha256MatchesLibsodium) {
    // sodium_init returns 1 when the library is already initialised, so success is anything from 0
    // up, not just 0.
    ASSERT_GE(sodium_init(), 0);
    kel_test::TempDir dir;
    // Covers no input, a short one and one of 200,000 bytes, hashed both from memory and from a
    // file.
    for (std::string bytes : {std::string(), std::string("abc"), std::string(200'000, '\x7f')}) {
        unsigned char d[crypto_hash_sha256_BYTES];
        crypto_hash_sha256(d, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
        char hex[2 * sizeof d + 1];
        sodium_bin2hex(hex, sizeof hex, d, sizeof d);
        EXPECT_EQ(lib::sha256(bytes), hex);
        ASSERT_TRUE(kelplugin::write_text(dir.path() / "f", bytes));
        EXPECT_EQ(lib::sha256_of(dir.path() / "f"), hex);
    }
    // A file that can't be read gives no digest, which keeps it distinct from an empty file, whose
    // digest is valid.
    EXPECT_FALSE(lib::sha256_of(dir.path() / "missing"));
}

TEST(Files, WriteFileMakesFoldersAndLeavesNoParts) {
    kel_test::TempDir dir;
    const fs::path target = dir.path() / "a" / "b" / "c.json";
    ASSERT_TRUE(lib::write_file(target, "x"));
    EXPECT_EQ(kelplugin::read_file(target), "x");
    // Lists the whole folder, so a temporary file left beside the target would fail the test too.
    for (const auto& e : fs::directory_iterator(target.parent_path()))
        EXPECT_EQ(e.path().filename(), "c.json");
}

TEST(Files, FailedWriteNamesThePath) {
    kel_test::TempDir dir;
    const fs::path target = dir.path() / "library.json";
    // A folder with something in it stands where the file should go, so the write can't succeed
    // whatever rights the user running the test has.
    fs::create_directories(target / "in-the-way");
    library_test::Log log;
    auto r = lib::write_file(target, "x");
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().kind, lib::Error::Kind::write_failed);
    EXPECT_TRUE(r.error().text().starts_with("Couldn't write the files: " + target.string() + ": "))
        << r.error().text();
    // The log says so too.
    const auto lines = log.lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_TRUE(lines[0].starts_with("Warning: Couldn't write " + target.string() + ": "))
        << lines[0];
}

TEST(Files, WriteNewNeverReplaces) {
    kel_test::TempDir dir;
    const fs::path target = dir.path() / "p.json";
    EXPECT_EQ(lib::write_new(target, "one").value(), true);
    // An existing file is an ordinary result, false, rather than an error, so a caller can go on
    // to another name.
    EXPECT_EQ(lib::write_new(target, "two").value(), false);
    EXPECT_EQ(kelplugin::read_file(target), "one");
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);
}

TEST(Files, KeepMineKeepsEarlierCopies) {
    kel_test::TempDir dir;
    const fs::path file = dir.path() / "M.dsp";
    ASSERT_TRUE(kelplugin::write_text(file, "first"));
    ASSERT_TRUE(lib::keep_mine(file));
    ASSERT_TRUE(kelplugin::write_text(file, "second"));
    // "M.dsp.mine" holds the first copy by now, so the second takes the next number. Both calls
    // move the file rather than copy it, which is why the third call below finds nothing and
    // fails.
    ASSERT_TRUE(lib::keep_mine(file));
    EXPECT_FALSE(fs::exists(file));
    EXPECT_EQ(kelplugin::read_file(dir.path() / "M.dsp.mine"), "first");
    EXPECT_EQ(kelplugin::read_file(dir.path() / "M.dsp.mine 2"), "second");
    auto missing = lib::keep_mine(file);
    ASSERT_FALSE(missing);
    EXPECT_NE(missing.error().text().find(file.string()), std::string::npos);
}

TEST(Files, FaustHash) {
    EXPECT_EQ(lib::faust_hash(""), "cbf29ce484222325"); // the FNV-1a offset basis
    // Trailing white space, a carriage return included, doesn't change the hash, so an editor's
    // line ending at the end of the source makes no difference.
    EXPECT_EQ(lib::faust_hash("process = _;\r\n  "), lib::faust_hash("process = _;"));
    EXPECT_EQ(lib::faust_hash("a").size(), 16u);
}

TEST(Files, PathComparisons) {
    EXPECT_TRUE(lib::same_path("/a/b", "/a/b"));
    EXPECT_FALSE(lib::same_path("/a/b", "/a/c"));
    EXPECT_TRUE(lib::inside("/a/b/c", "/a/b"));
    // A folder counts as inside itself, and a trailing slash is ignored. The comparison goes by
    // whole path parts: "/a/bc" starts with the characters of "/a/b" but isn't inside it.
    EXPECT_TRUE(lib::inside("/a/b", "/a/b/"));
    EXPECT_FALSE(lib::inside("/a/bc", "/a/b"));
}

TEST(Shared, ReplacesEntriesOfTheSameFile) {
    kel_test::TempDir dir;
    const fs::path index_file = dir.path() / "library.json";
    const fs::path patch = dir.path() / "mine.json";
    ASSERT_TRUE(
        lib::Index::write(std::vector{entry("old", patch.string()), entry("other")}, index_file));
    lib::SharedItem published;
    published.item.id = "new";
    published.item.name = "Mine";
    published.item.author = {"u1", "Ann"};
    published.version = 3;
    const std::vector<std::pair<std::string, std::string>> tables{{"wt/a.wav", "RIFF"}};
    // The patch file itself is never written here: the digests come from the text and table bytes
    // passed in, not from the disk.
    ASSERT_TRUE(lib::shared(published, patch, "{}", tables, index_file));
    auto index = lib::Index::read(index_file);
    ASSERT_EQ(index.items.size(), 2u);
    EXPECT_EQ(index.items[0].item, "other");
    const auto& e = index.items[1];
    EXPECT_EQ(e.item, "new");
    EXPECT_TRUE(e.shared);
    EXPECT_EQ(e.kind, "patch");
    EXPECT_EQ(e.author_id, "u1");
    EXPECT_EQ(e.version, 3u);
    EXPECT_EQ(e.sha256, lib::sha256("{}"));
    EXPECT_EQ(e.files, (std::vector<lib::InstalledFile>{{"wt/a.wav", lib::sha256("RIFF")}}));
}

TEST(IndexLock, SerialisesChanges) {
    kel_test::TempDir dir;
    const fs::path index_file = dir.path() / "library.json";
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < 10; ++i) {
                // The lock is held from before the read until after the write, once per round.
                // Without it two threads could read the same list, and the later write would drop
                // the other's entry.
                lib::IndexLock lock(index_file);
                auto index = lib::Index::read_for_change(index_file);
                index.put(entry(std::to_string(t) + "-" + std::to_string(i)));
                ASSERT_TRUE(lib::Index::write(index.items, index_file));
            }
        });
    for (auto& t : threads)
        t.join();
    // Four threads with ten rounds each put 40 different items, named "0-0" to "3-9". No put
    // replaces another, so a smaller count means a lost change.
    EXPECT_EQ(lib::Index::read(index_file).items.size(), 40u);
}

} // namespace
