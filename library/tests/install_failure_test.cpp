#include "install_support.hpp"

#include "kelplugin/library/remove.hpp"

#include <algorithm>
#include <functional>

namespace {

using namespace library_test;

const std::string moog = "process = _;\n";
const std::string moog_2 = "process = _ * 0.5;\n";
const std::string build = std::string("\x7f"
                                      "ELF delay build",
                                      16);

struct Case {
    std::string name;
    std::function<void()> before; // what is there already
    std::string package;
    std::function<bool(const lib::Error&)> failure;
    bool downloads; // whether the failure comes after downloading
};

class FailedInstall : public Installing, public testing::WithParamInterface<int> {
protected:
    FailedInstall() {
        places = lib::Places::of(dir.path() / "data", dir.path() / "modules", std::nullopt,
                                 dir.path() / "patches");
        fs::create_directories(dir.path() / "data"); // the settings are there
        faust_package("fa05", "Moog", moog, 1);
        faust_package("fa05", "Moog", moog_2, 2);
    }
    // A patch with two tables, a Faust module and a compiled module.
    std::string patch(std::uint32_t version = 1, const std::string& table = "wt/a.wav",
                      const std::string& delay = "c0de") {
        return R"({"kind":"patch","item":"9a7c","name":"N_ok","author":"Ann","version":)" +
               std::to_string(version) +
               R"(,"patch":{"modules":[{"kind":"faust/Moog","id":1}]},"files":[)" +
               service.file("ok/b.wav", "table", "RIFFb") + "," +
               service.file(table, "table", "RIFFa") + R"(],"requires":[)" +
               faust_requirement("fa05", "Moog", version == 1 ? moog : moog_2, version) +
               R"(,{"module":"native/Acme/Delay","item":)" + json_text(delay) +
               R"(,"min_version":)" + std::to_string(version) + "}]}";
    }
    void signed_delay() { compiled_package("c0de", "native/Acme/Delay", build); }
    // Signed, but for another module.
    void unsigned_delay(const std::string& item = "c0de") {
        compiled_package(item, "native/Acme/Delay", build, "Delay.so", "native/Acme/Echo");
    }
    void block_index() {
        places.index_file = dir.path() / "data" / "in-the-way" / "library.json";
        ASSERT_TRUE(lib::write_file(places.index_file.parent_path(), "a file"));
    }

    std::vector<Case> cases() {
        auto write_failed = [](const lib::Error& e) {
            return e.kind == lib::Error::Kind::write_failed;
        };
        auto refused = [](std::string code) {
            return [code](const lib::Error& e) { return e.refused_with(code); };
        };
        std::string bad_module = patch();
        bad_module.replace(bad_module.find("native/Acme/Delay"), 17, "native/Acme/.Delay");
        return {
            {"the index can't be written",
             [&] {
                 signed_delay();
                 block_index();
             },
             patch(), write_failed, true},
            {"a table's folder can't be made",
             [&] {
                 signed_delay();
                 ASSERT_TRUE(lib::write_file(modules() / "wt", "a file"));
             },
             patch(), write_failed, true},
            {"the patch's author folder can't be made",
             [&] {
                 signed_delay();
                 ASSERT_TRUE(lib::write_file(places.patch_folder / "Ann", "a file"));
             },
             patch(), write_failed, true},
            {"a name the file system refuses", [&] { signed_delay(); },
             patch(1, "wt/" + std::string(300, 'n') + ".wav"), refused("bad_file_path"), false},
            {"a refused module name", [&] { signed_delay(); }, bad_module,
             refused("bad_module_name"), false},
            // The user's own Moog, moved aside to make room, comes back.
            {"a required module isn't signed",
             [&] {
                 unsigned_delay();
                 ASSERT_TRUE(lib::write_file(modules() / "Moog.dsp", "the user's own Moog"));
             },
             patch(), refused("unsigned_build"), true},
            // The Faust module the update brought first goes back to the
            // installed version.
            {"an update whose compiled module isn't signed",
             [&] {
                 signed_delay();
                 ASSERT_TRUE(install(patch()));
                 unsigned_delay("dead");
             },
             patch(2, "wt/a.wav", "dead"), refused("unsigned_build"), true},
        };
    }
};

// Whatever step fails, the modules folder, the patches folder and the index
// are as they were before, however often it is tried; and Remove then leaves
// no file of the patch that the index doesn't list. Files stand where folders
// must be, so that the writes fail for root as well.
TEST_P(FailedInstall, LeavesEverythingAsItWas) {
    const Case c = cases().at(static_cast<std::size_t>(GetParam()));
    SCOPED_TRACE(c.name);
    c.before();
    const auto was = disk(dir.path());
    const std::size_t hits = service.hits();
    for (int attempt = 0; attempt < 3; ++attempt) {
        auto r = install(c.package, true);
        ASSERT_FALSE(r);
        EXPECT_TRUE(c.failure(r.error())) << r.error().text();
        EXPECT_EQ(disk(dir.path()), was) << "attempt " << attempt;
    }
    if (!c.downloads) {
        EXPECT_EQ(service.hits(), hits);
    }

    ASSERT_TRUE(lib::remove(places, "9a7c"));
    const lib::Index left = index();
    std::error_code ec;
    for (fs::recursive_directory_iterator it(places.patch_folder, ec), end; !ec && it != end;
         it.increment(ec)) {
        const bool listed =
            std::any_of(left.items.begin(), left.items.end(),
                        [&](const lib::Installed& e) { return e.path == it->path(); });
        if (it->is_regular_file() && !listed) {
            EXPECT_TRUE(was.contains(fs::relative(it->path(), dir.path()).generic_string()))
                << it->path();
        }
    }
}

INSTANTIATE_TEST_SUITE_P(EachStep, FailedInstall, testing::Range(0, 7));

// After failed installs the next good one takes the first name, and Remove
// leaves nothing of the patch behind.
TEST_F(FailedInstall, NoNumberedCopiesAfterwards) {
    const fs::path index = places.index_file;
    block_index();
    signed_delay();
    const std::string package = patch();
    for (int attempt = 0; attempt < 3; ++attempt)
        ASSERT_FALSE(install(package));
    places.index_file = index;
    auto path = install(package);
    ASSERT_TRUE(path) << path.error().text();
    EXPECT_EQ(*path, places.patch_folder / "Ann" / "N_ok.json");
    for (const char* item : {"9a7c", "fa05", "c0de"})
        ASSERT_TRUE(lib::remove(places, item)) << item;
    EXPECT_FALSE(fs::exists(places.patch_folder / "Ann"));
    EXPECT_FALSE(fs::exists(modules() / "wt"));
    EXPECT_FALSE(fs::exists(modules() / "ok"));
    EXPECT_FALSE(fs::exists(modules() / "Moog.dsp"));
    EXPECT_FALSE(fs::exists(modules() / "native" / "Acme" / "Delay.so"));
}

} // namespace
