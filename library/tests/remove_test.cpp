/*
 * Runs lib::remove on real files in a temporary folder, then checks what is left on disk and in
 * the index. The fixture's helpers write files and build entries holding their digests, and save()
 * stores those entries. That has to come before remove(), which is given only the places and an id
 * and so takes its entries from the index file. GoogleTest makes a new fixture for each test, so
 * nothing carries over between them.
 */
#include "kel_testing/temp_dir.hpp"
#include "kelplugin/files.hpp"
#include "kelplugin/library/remove.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

namespace lib = kelplugin::library;
namespace fs = std::filesystem;

namespace {

class Remove : public testing::Test {
protected:
    Remove() : places(lib::Places::of(dir.path() / "data", dir.path() / "modules", std::nullopt)) {}

    // Writes the file and gives an entry that records it.
    lib::Installed installed(std::string item, std::string kind, const fs::path& path,
                             const std::string& text = "content") {
        // EXPECT is needed here because a failed ASSERT returns without a value, which a function
        // returning an entry can't do.
        EXPECT_TRUE(lib::write_file(path, text));
        lib::Installed e;
        e.item = std::move(item);
        e.kind = std::move(kind);
        e.name = e.item;
        e.version = 1;
        e.path = path;
        // The digest comes from the text just written, so the entry matches its file until a test
        // changes one of them.
        e.sha256 = lib::sha256(text);
        return e;
    }
    lib::InstalledFile table(const std::string& relative, const std::string& text = "RIFF") {
        EXPECT_TRUE(lib::write_file(places.module_folder / relative, text));
        return {relative, lib::sha256(text)};
    }
    void save(const std::vector<lib::Installed>& items) {
        ASSERT_TRUE(lib::Index::write(items, places.index_file));
    }
    std::vector<std::string> ids() const {
        std::vector<std::string> out;
        // Reads the file afresh on each call, so the ids are what remove() really stored, in index
        // order.
        for (const auto& e : lib::Index::read(places.index_file).items)
            out.push_back(e.item);
        return out;
    }
    // A patch that plays the module kind.
    std::string playing(const std::string& kind) const {
        // The kind is spliced between two raw strings: "faust/Moog" gives a modules list of
        // [{"kind":"faust/Moog","id":1}].
        return R"({"name":"P","cables":[],"modules":[{"kind":")" + kind + R"(","id":1}]})";
    }

    // Must stay declared before places: members are initialised in this order, and places is built
    // from dir.path().
    kel_test::TempDir dir;
    lib::Places places;
};

TEST_F(Remove, UnknownIdChangesNothing) {
    auto e = installed("a", "patch", places.patch_folder / "Ann" / "A.json");
    save({e});
    auto before = kelplugin::read_file(places.index_file);
    // Removing an item that isn't installed counts as success and leaves the index text as it was.
    EXPECT_TRUE(lib::remove(places, "zz"));
    EXPECT_EQ(kelplugin::read_file(places.index_file), before);
}

TEST_F(Remove, PatchAndItsAuthorFolder) {
    auto a = installed("a", "patch", places.patch_folder / "Ann" / "A.json");
    auto b = installed("b", "patch", places.patch_folder / "Ann" / "B.json");
    auto c = installed("c", "patch", places.patch_folder / "Bob" / "C.json");
    save({a, b, c});
    ASSERT_TRUE(lib::remove(places, "a"));
    EXPECT_FALSE(fs::exists(a.path));
    // B.json still lies in Ann, so the folder stays. Bob holds only C.json and goes with it below.
    EXPECT_TRUE(fs::exists(places.patch_folder / "Ann"));
    ASSERT_TRUE(lib::remove(places, "c"));
    EXPECT_FALSE(fs::exists(places.patch_folder / "Bob"));
    EXPECT_EQ(ids(), std::vector<std::string>{"b"});
}

TEST_F(Remove, EditedPatchStays) {
    auto a = installed("a", "patch", places.patch_folder / "Ann" / "A.json");
    save({a});
    // The file no longer matches the recorded digest, so remove() leaves the user's edit on disk
    // and drops just the entry.
    ASSERT_TRUE(kelplugin::write_text(a.path, "edited"));
    ASSERT_TRUE(lib::remove(places, "a"));
    EXPECT_EQ(kelplugin::read_file(a.path), "edited");
    EXPECT_TRUE(ids().empty());
    EXPECT_TRUE(lib::remove(places, "a"));
}

TEST_F(Remove, CompiledModuleTakesItsSignature) {
    auto m = installed("m", "compiled", places.module_folder / "native" / "Acme" / "Delay.so");
    // The entry doesn't record the signature; it is found by sharing the library's folder and
    // stem.
    ASSERT_TRUE(lib::write_file(places.module_folder / "native" / "Acme" / "Delay.sig", "sig"));
    save({m});
    ASSERT_TRUE(lib::remove(places, "m"));
    EXPECT_FALSE(fs::exists(m.path));
    EXPECT_FALSE(fs::exists(places.module_folder / "native" / "Acme" / "Delay.sig"));
}

TEST_F(Remove, ModuleInUse) {
    auto moog = installed("m", "faust", places.module_folder / "Moog.dsp");
    // installed() set the name to the id "m", but the expected message speaks of Moog.
    moog.name = "Moog";
    auto bass =
        installed("p", "patch", places.patch_folder / "A" / "Bass.json", playing("faust/Moog"));
    bass.name = "Bass";
    save({moog, bass});
    EXPECT_EQ(lib::remove(places, "m").error(),
              lib::Error::refused("module_in_use", "Bass plays Moog: remove that patch first."));
    EXPECT_TRUE(fs::exists(moog.path));

    bass.shared = true; // published from here: doesn't count
    save({moog, bass});
    ASSERT_TRUE(lib::remove(places, "m"));
    EXPECT_FALSE(fs::exists(moog.path));
}

TEST_F(Remove, CompositeInUseIsRemoved) {
    auto duo = installed("d", "composite", places.module_folder / "Duo.json");
    auto p =
        installed("p", "patch", places.patch_folder / "A" / "P.json", playing("composite/Duo"));
    save({duo, p});
    // Unlike the faust module above, a composite may go while a patch still plays it.
    ASSERT_TRUE(lib::remove(places, "d"));
    EXPECT_FALSE(fs::exists(duo.path));
}

TEST_F(Remove, SharedTablesStayUntilTheLastItem) {
    auto a = installed("a", "patch", places.patch_folder / "A" / "A.json");
    auto b = installed("b", "patch", places.patch_folder / "A" / "B.json");
    // Both items record t.wav but only a records own.wav, so removing a may delete just the
    // latter. Once b goes too, nothing needs t.wav, and the emptied wt folder is deleted with it.
    a.files = {table("wt/t.wav"), table("wt/own.wav", "own")};
    b.files = {table("wt/t.wav")};
    save({a, b});
    ASSERT_TRUE(lib::remove(places, "a"));
    EXPECT_TRUE(fs::exists(places.module_folder / "wt" / "t.wav"));
    EXPECT_FALSE(fs::exists(places.module_folder / "wt" / "own.wav"));
    ASSERT_TRUE(lib::remove(places, "b"));
    EXPECT_FALSE(fs::exists(places.module_folder / "wt"));
}

TEST_F(Remove, SharedItemOnlyLeavesTheIndex) {
    auto a = installed("a", "patch", places.patch_folder / "A" / "A.json");
    a.shared = true;
    a.files = {table("wt/t.wav")};
    save({a});
    ASSERT_TRUE(lib::remove(places, "a"));
    // Both files match their digests and no other entry records them, so it is the shared mark
    // alone that keeps them.
    EXPECT_TRUE(fs::exists(a.path));
    EXPECT_TRUE(fs::exists(places.module_folder / "wt" / "t.wav"));
    EXPECT_TRUE(ids().empty());
}

TEST_F(Remove, Bundle) {
    const fs::path native = places.module_folder / "native";
    auto one = installed("m1", "compiled", native / "Acme" / "One.so");
    auto two = installed("m2", "compiled", native / "Acme" / "Two.so");
    auto three = installed("m3", "compiled", native / "Acme" / "Three.so");
    one.module = "native/Acme/One";
    two.module = "native/Acme/Two";
    three.module = "native/Acme/Three";
    lib::Installed bundle;
    bundle.item = "b1";
    bundle.kind = "bundle";
    bundle.path = native;
    // Each member takes a different path: m1 belongs to this bundle alone and is deleted, m2 is
    // also in b2, m3 is played by the patch p, and "gone" has no entry and is passed over.
    bundle.modules = {"m1", "m2", "m3", "gone"};
    lib::Installed other = bundle;
    other.item = "b2";
    other.modules = {"m2"};
    auto p =
        installed("p", "patch", places.patch_folder / "A" / "P.json", playing("native/Acme/Three"));
    save({one, two, three, bundle, other, p});
    // A member in use doesn't refuse the bundle's removal, as it would if removed by itself; that
    // member is just kept. Of the six entries only m1 and b1 leave the index.
    ASSERT_TRUE(lib::remove(places, "b1"));
    EXPECT_FALSE(fs::exists(one.path));
    EXPECT_TRUE(fs::exists(two.path));
    EXPECT_TRUE(fs::exists(three.path));
    EXPECT_EQ(ids(), (std::vector<std::string>{"m2", "m3", "b2", "p"}));
}

TEST_F(Remove, FailedDeletionKeepsTheIndex) {
    if (::geteuid() == 0)
        GTEST_SKIP() << "permissions don't hold for root";
    auto a = installed("a", "patch", places.patch_folder / "A" / "A.json");
    save({a});
    const auto before = kelplugin::read_file(places.index_file);
    // Deleting a file takes write permission on its folder, not on the file, so the folder is what
    // gets locked.
    fs::permissions(a.path.parent_path(), fs::perms::owner_read | fs::perms::owner_exec);
    auto r = lib::remove(places, "a");
    // Restored before any assertion can end the test, so that the temporary folder can still be
    // cleared.
    fs::permissions(a.path.parent_path(), fs::perms::owner_all);
    ASSERT_FALSE(r);
    EXPECT_TRUE(
        r.error().text().starts_with("Couldn't write the files: " + a.path.string() + ": "));
    // The entry must outlive a failed deletion, or the file would remain with nothing recording it
    // and the removal couldn't be tried again.
    EXPECT_EQ(kelplugin::read_file(places.index_file), before);
}

} // namespace
