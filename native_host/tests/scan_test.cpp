/*
 * Runs module scans over a real temporary folder and checks what they report and what plays
 * afterwards. A test puts fixture libraries, signatures, packages or bundles in the folder, scans
 * it, then reads the results from the notes, from the host's own native kinds and from the
 * external registry. Those lists live outside the test class and carry over from one scan to the
 * next, so the order of writes and scans within a test matters. A scan returns true when it
 * changed something.
 */
#include "support.hpp"

#include "native_host/load.hpp"
#include "native_host/scan.hpp"

#include "ruvazidiv_fixtures.hpp"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace native_host {
namespace {

namespace fs = std::filesystem;
namespace fx = ruvazidiv::fixtures;
using native_test::file_bytes;
using native_test::fixture_path;
using native_test::write_file;

class Scan : public ::testing::Test {
protected:
    fs::path folder = temp_folder() / "modules";
    fx::Signer signer{"module-0000000c", 5};
    // Must stay below signer: members are initialised in declaration order, and this one is built
    // from it.
    std::vector<ruvazidiv::TrustedKey> keys{signer.trusted()};

    void SetUp() override {
        // Leftovers of an earlier run would add notes or claim a kind first. A missing folder is
        // no error for remove_all.
        fs::remove_all(folder);
        fs::create_directories(folder);
    }

    // The name may hold subfolders, since write_file makes the parents.
    void put(const std::string& variant, const std::string& name) {
        write_file(folder / name, file_bytes(fixture_path(variant)));
    }
    // The signature covers the variant's own bytes, so it fits a module that put() wrote from the
    // same variant.
    void sign(const std::string& variant, const std::string& name, const std::string& kind) {
        const auto bytes = file_bytes(fixture_path(variant));
        write_file(folder / name, fx::signature_json(signer.sign(fx::claims_for(
                                      std::string(bytes.begin(), bytes.end()), kind, "Test"))));
    }
    // Developer mode is on by default because the fixtures are unsigned; tests of signatures pass
    // false.
    bool scan(bool developer = true, const ScriptHashes& hashes = {}) {
        return refresh_with(folder, keys, developer, hashes);
    }
    Note note(const std::string& label) {
        for (Note& n : notes())
            if (n.label == label)
                return n;
        // Fails the test but still returns an empty note, so the comparisons after it can run and
        // report too.
        ADD_FAILURE() << "no note " << label;
        return {};
    }
    // Asks the external registry, where native() asks the host's own list.
    static std::shared_ptr<const rovivev::external::Factory> playing_kind(std::string_view kind) {
        return rovivev::external::get(kind);
    }
};

TEST_F(Scan, UnchangedFolderChangesNothing) {
    put("fixture", "fix.so");
    EXPECT_TRUE(scan());
    const Note n = note("fix.so");
    // The flag in Loaded tells whether the module is signed; this one has no .sig beside it.
    EXPECT_EQ(n.status, Status(Loaded{false}));
    EXPECT_EQ(n.kind, "native/Test/Fixture");
    EXPECT_EQ(n.maker, "Test");
    ASSERT_TRUE(native("native/Test/Fixture"));
    ASSERT_EQ(playing().size(), 1u);
    EXPECT_EQ(playing()[0].second, "Test");

    struct stat st {};
    // lstat rather than stat, so that a symbolic link in the folder's place would be judged by its
    // own mode and fail the check for 0700.
    ASSERT_EQ(::lstat(copy_folder(temp_folder()).c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);

    // A scan that finds nothing new must leave both the generation and the kind object alone.
    // Loading the same file again would give an equal kind but another object.
    const std::uint64_t generation = rovivev::external::generation();
    const auto kind = native("native/Test/Fixture");
    EXPECT_FALSE(scan());
    EXPECT_EQ(rovivev::external::generation(), generation);
    EXPECT_EQ(native("native/Test/Fixture"), kind);

    // Developer mode off: the unsigned module stops playing.
    EXPECT_TRUE(scan(false));
    EXPECT_EQ(note("fix.so").status,
              Status(Problem{"it isn't signed (developer mode loads unsigned modules)"}));
    EXPECT_FALSE(playing_kind("native/Test/Fixture"));
    EXPECT_TRUE(playing().empty());
}

TEST_F(Scan, SignatureCompanionCountsBySize) {
    put("fixture", "fix.so");
    // The companion has the module's name with .sig in place of .so.
    sign("fixture", "fix.sig", "native/Test/Fixture");
    EXPECT_TRUE(scan(false));
    EXPECT_EQ(note("fix.so").status, Status(Loaded{true}));
    const auto kind = native("native/Test/Fixture");

    // A new time alone on the companion: not read again.
    timespec later[2] = {{0, UTIME_NOW}, {0, UTIME_NOW}};
    ::utimensat(AT_FDCWD, (folder / "fix.sig").c_str(), later, 0);
    EXPECT_FALSE(scan(false));
    EXPECT_EQ(native("native/Test/Fixture"), kind);

    // Another size: read again, and now refused.
    write_file(folder / "fix.sig", std::string("{}"));
    scan(false);
    // The two bytes {} are readable JSON but hold none of a signature's fields, and their size
    // differs from the first companion's, which is what makes the scan look again.
    EXPECT_EQ(note("fix.so").status, Status(Problem{"its signature doesn't read"}));
    EXPECT_FALSE(playing_kind("native/Test/Fixture"));
}

// The scan looks one folder deep, takes the extension in either case and passes over what isn't a
// regular file.
TEST_F(Scan, FoldersFileNamesAndOtherFolders) {
    put("fixture", "Maker/fix.so");
    put("fixture_other", "Maker/Extra/deep.so");
    put("fixture_echo", "loud.SO");
    write_file(folder / "readme.txt", std::string("x"));
    // Opening a pipe for reading blocks until someone writes to it, so a scan that opened this one
    // would hang.
    ASSERT_EQ(::mkfifo((folder / "pipe.so").c_str(), 0600), 0);
    EXPECT_TRUE(scan());
    std::vector<std::string> labels;
    for (const Note& n : notes())
        labels.push_back(n.label);
    // Of the five entries just two get a note, labelled with their path inside the folder. The
    // file two folders down, the text file and the pipe aren't even reported as problems.
    EXPECT_EQ(labels, (std::vector<std::string>{"Maker/fix.so", "loud.SO"}));
    EXPECT_TRUE(playing_kind("native/Maker/Echo"));
    EXPECT_FALSE(playing_kind("native/Test/Other"));

    const fs::path other = temp_folder() / "other";
    fs::create_directories(other);
    write_file(other / "o.so", file_bytes(fixture_path("fixture_other")));
    // Another folder replaces the kinds of the first instead of adding to them.
    EXPECT_TRUE(refresh_with(other, keys, true, {}));
    EXPECT_FALSE(playing_kind("native/Maker/Echo"));
    EXPECT_FALSE(playing_kind("native/Test/Fixture"));
    EXPECT_TRUE(playing_kind("native/Test/Other"));
    ASSERT_EQ(notes().size(), 1u);
}

TEST_F(Scan, AFolderThatCantBeListedKeepsItsKinds) {
    if (::geteuid() == 0)
        GTEST_SKIP() << "permissions don't bind the superuser";
    put("fixture", "fix.so");
    EXPECT_TRUE(scan());
    ::chmod(folder.c_str(), 0);
    // A failed listing counts as no change, so a passing loss of access doesn't stop modules that
    // play.
    EXPECT_FALSE(scan());
    ::chmod(folder.c_str(), 0700);
    EXPECT_TRUE(playing_kind("native/Test/Fixture"));
    // A missing folder means no modules.
    fs::remove_all(folder);
    EXPECT_TRUE(scan());
    EXPECT_FALSE(playing_kind("native/Test/Fixture"));
}

TEST_F(Scan, TheFirstFileOfAKindPlays) {
    put("fixture_echo", "a.so");
    put("fixture_echo", "b.so");
    EXPECT_TRUE(scan());
    EXPECT_EQ(note("a.so").status, Status(Loaded{false}));
    // The second file is refused by kind, not by content: both hold the same bytes.
    EXPECT_EQ(note("b.so").status, Status(Problem{"another file already makes native/Maker/Echo"}));
    const auto first = native("native/Maker/Echo");
    fs::remove(folder / "a.so");
    // With a.so gone its kind is free again, so the refused b.so gets another try although it
    // hasn't changed itself.
    EXPECT_TRUE(scan());
    EXPECT_EQ(note("b.so").status, Status(Loaded{false}));
    EXPECT_NE(native("native/Maker/Echo"), first);
}

TEST_F(Scan, ScriptsPlayUnlessBuiltFromThem) {
    put("fixture_scripted", "s.so");
    // The module names 0xff as the hash of the script it was built from. With 0xfe the script has
    // changed since, so the script plays and the module stands back; with 0xff, below, the module
    // plays in its place.
    scan(true, {{"native/Test/Scripted", 0xfe}});
    EXPECT_EQ(note("s.so").status, Status(ScriptPlays{}));
    EXPECT_FALSE(playing_kind("native/Test/Scripted"));
    EXPECT_TRUE(scan(true, {{"native/Test/Scripted", 0xff}}));
    EXPECT_EQ(note("s.so").status, Status(Loaded{false}));
    EXPECT_TRUE(native("native/Test/Scripted"));
}

TEST_F(Scan, AFileStandsInForABuiltIn) {
    native_test::Fixture f("fixture_shadow");
    // The table makes a built-in out of the same library that is put in the folder below, so both
    // have one kind and compete for it.
    const kelvane_built_in_table t = native_test::table_of(*f.library);
    ASSERT_TRUE(add_built_in(t));
    const auto built_in = native("native/Test/Shadow");
    ASSERT_TRUE(built_in);

    put("fixture_shadow", "shadow.so");
    EXPECT_TRUE(scan());
    const auto file = native("native/Test/Shadow");
    EXPECT_NE(file, built_in);
    // A built-in registered later waits while the file plays.
    ASSERT_TRUE(add_built_in(t));
    EXPECT_EQ(native("native/Test/Shadow"), file);
    const auto kinds = built_ins();
    // Registered twice and hidden by a file, the kind is still listed once.
    EXPECT_EQ(std::count(kinds.begin(), kinds.end(), "native/Test/Shadow"), 1);

    fs::remove(folder / "shadow.so");
    EXPECT_TRUE(scan());
    auto back = native("native/Test/Shadow");
    ASSERT_TRUE(back);
    // A built-in wasn't opened from a file and has no handle, which shows that the built-in is
    // back and not the removed file's kind.
    EXPECT_FALSE(back->library().value()->handle);
}

// A package with one build of the fixture variant, its header's interface
// being the library's own.
std::string package_of(const fx::Signer* signer, const std::string& variant,
                       const std::string& kind) {
    const auto bytes = file_bytes(fixture_path(variant));
    const std::string lib(bytes.begin(), bytes.end());
    // Opened just to read the spec that goes in the package header.
    native_test::Fixture f(variant);
    fx::BuildEntry b;
    b.file = variant + ".so";
    b.size = lib.size();
    b.sha256 = ruvazidiv::sha256_hex(bytes);
    // The kind signed is the caller's and needn't be the library's own, which lets a test make a
    // package that contradicts itself.
    if (signer)
        b.signature = signer->sign(fx::claims_for(lib, kind, "Test"));
    return fx::package(fx::package_header({b}, 1, f.library->spec()), {lib});
}

std::string bundle_of(const std::vector<std::pair<std::string, std::string>>& packages) {
    std::string header = R"({"format":2,"name":"Set","vendor":"Test","version":"1","modules":[)";
    std::vector<std::string> images;
    for (std::size_t i = 0; i < packages.size(); ++i) {
        // Entries stand in the order of the images, each with its size, as in
        // {"module":"A","size":10},{"module":"B","size":20}. Names go in unescaped, so they must
        // hold no quotes or backslashes.
        header += (i ? "," : "") + std::string(R"({"module":")") + packages[i].first +
                  R"(","size":)" + std::to_string(packages[i].second.size()) + "}";
        images.push_back(packages[i].second);
    }
    return fx::bundle(header + "]}", images);
}

TEST_F(Scan, PackagesOpenOnFirstUse) {
    write_file(folder / "fix.ruvazidiv", package_of(&signer, "fixture", "native/Test/Fixture"));
    write_file(folder / "bare.RuvAzidiv",
               package_of(nullptr, "fixture_other", "native/Test/Other"));
    EXPECT_TRUE(scan(false));
    EXPECT_EQ(note("fix.ruvazidiv").status, Status(Loaded{true}));
    EXPECT_EQ(note("bare.RuvAzidiv").status,
              Status(Problem{"it isn't signed (developer mode loads unsigned modules)"}));
    auto kind = native("native/Test/Fixture");
    // A packaged kind is listed before its build is opened; create() below does the opening.
    ASSERT_TRUE(kind && kind->later());
    EXPECT_FALSE(kind->failed_opening());
    auto module = kind->create(rovivev::Context(48000.0f));
    ASSERT_TRUE(module);
    EXPECT_EQ(module->n_in(), 5u);
}

TEST_F(Scan, PackagesThatChangedOrLie) {
    const std::string good = package_of(&signer, "fixture", "native/Test/Fixture");
    struct Case {
        const char* name;
        std::string later; // the file's bytes after the scan
        std::string message;
    };
    std::string damaged = good;
    // Flips bits inside the library near the package's end. Length and header stay as listed, so
    // just the build's hash can tell.
    damaged[damaged.size() - 100] ^= 0x55;
    const Case cases[] = {
        {"replaced", package_of(&signer, "fixture_other", "native/Test/Fixture"),
         "it's changed since it was listed"},
        {"cut", good.substr(0, good.size() - 10), "it's cut short"},
        {"damaged", damaged, "fixture.so isn't the file its header describes (it's damaged)"},
    };
    for (const Case& c : cases) {
        const fs::path path = folder / (std::string(c.name) + ".ruvazidiv");
        // Each case lists a good package first and swaps the bytes without a new scan, so the
        // change is met by create() itself.
        write_file(path, good);
        ASSERT_TRUE(scan(false)) << c.name;
        auto kind = native("native/Test/Fixture");
        ASSERT_TRUE(kind);
        write_file(path, c.later);
        EXPECT_FALSE(kind->create(rovivev::Context(48000.0f))) << c.name;
        EXPECT_EQ(kind->failed_opening(), c.message) << c.name;
        // The failed opening reaches the note at once, with no scan in between.
        EXPECT_EQ(note(path.filename().string()).status, Status(Problem{c.message})) << c.name;
        fs::remove(path);
        // Drops the kind before the next case, whose file would otherwise be refused as the second
        // to make it.
        scan(false);
    }

    // Its build is another module, or it is signed as another.
    write_file(folder / "wrong.ruvazidiv", package_of(&signer, "fixture", "native/Test/Else"));
    scan(false);
    // The signature fits the library's bytes; what gives it away is the kind it was signed for,
    // and the scan finds that without a create().
    EXPECT_EQ(note("wrong.ruvazidiv").status,
              Status(Problem{"it's signed as native/Test/Else, but it's native/Test/Fixture"}));
}

TEST_F(Scan, ABundleLosingItsThirdModule) {
    const std::vector<std::pair<std::string, std::string>> three = {
        {"native/Test/Fixture", package_of(nullptr, "fixture", "native/Test/Fixture")},
        {"native/Test/Other", package_of(nullptr, "fixture_other", "native/Test/Other")},
        {"native/Maker/Echo", package_of(nullptr, "fixture_echo", "native/Maker/Echo")},
    };
    write_file(folder / "Test/set.kelbundle", bundle_of(three));
    EXPECT_TRUE(scan());
    ASSERT_EQ(notes().size(), 3u);
    // The label is the file's path and the last part of the module's kind: native/Maker/Echo
    // becomes Echo.
    EXPECT_EQ(notes()[2].label, "Test/set.kelbundle: Echo");
    const auto first = native("native/Test/Fixture");
    ASSERT_TRUE(first);
    // The first two packages are written again with the same bytes; just the bundle around them
    // differs.
    write_file(folder / "Test/set.kelbundle", bundle_of({three[0], three[1]}));
    EXPECT_TRUE(scan());
    ASSERT_EQ(notes().size(), 2u);
    EXPECT_FALSE(playing_kind("native/Maker/Echo"));
    EXPECT_TRUE(playing_kind("native/Test/Other"));
    // The unchanged first module keeps its place in the catalogue, now as a
    // new kind object of the rewritten file.
    EXPECT_TRUE(native("native/Test/Fixture"));
}

} // namespace
} // namespace native_host
