/*
 * Checks how one required module gets installed: when the user's own file is kept, when it blocks
 * the install, when it's moved aside, and which packages are refused. Most tests register a
 * package with the service, place files or host hooks that describe what the user has, and then
 * call the fixture's require. That call updates an index held in memory, which lasts for the whole
 * test, so a later call sees what an earlier one recorded. The service's hit count shows which
 * outcomes are settled without a download.
 */
#include "install_support.hpp"

#include "kelplugin/library/modules.hpp"

namespace {

using namespace library_test;

const std::string moog = "process = _;\n";
// The literal is split because E would be read as one more hex digit of the escape. The length is
// 1 + 15 = 16 bytes.
const std::string build = std::string("\x7f"
                                      "ELF delay build",
                                      16);

class ModuleInstall : public Installing {
protected:
    // Installs what the JSON asks for on behalf of an item. The changes are kept only on success;
    // after a refusal they go out of scope without keep. A requirement that doesn't parse ends the
    // test at value() and never reaches the install.
    lib::Result<fs::path> require(const std::string& requirement_json, bool replace = false,
                                  std::string asker = "patch") {
        auto r = lib::read_answer<lib::Requirement>(requirement_json).value();
        lib::Changes changes(places.index_file);
        auto done = lib::install_module(service.client(), r, lib::Asker::item(asker), modules(),
                                        memory, replace, keys, changes);
        if (done)
            changes.keep();
        return done;
    }
    // Passed to each install as its index, so a test can plant an entry here beforehand and read
    // the outcome afterwards.
    lib::Index memory;
};

// Each of these is decided from the requirement alone, which is why the service sees no request.
// Without an item or without a minimum version the module counts as missing, a kel/ module can't
// be required at all, and a colon makes the name itself bad.
TEST_F(ModuleInstall, MissingItem) {
    EXPECT_EQ(
        require(R"({"module":"faust/Moog","min_version":1})").error(),
        lib::Error::refused("missing_module", "Moog isn't in the Community Library any more."));
    EXPECT_EQ(require(R"({"module":"faust/Moog","item":"a"})").error().code, "missing_module");
    EXPECT_EQ(require(R"({"module":"kel/VCO","item":"a","min_version":1})").error(),
              lib::Error::unreadable());
    EXPECT_TRUE(require(R"({"module":"faust/a:b","item":"a","min_version":1})")
                    .error()
                    .refused_with("bad_module_name"));
    EXPECT_EQ(service.hits(), 0u);
}

TEST_F(ModuleInstall, MatchingFaustSourceIsKept) {
    const fs::path mine = modules() / "sub" / "Moog.dsp";
    // The user's copy ends in extra spaces and a CRLF, and it still counts as the same source as
    // the required one.
    ASSERT_TRUE(lib::write_file(mine, moog + "  \r\n"));
    // The host lists the sources by module name, so the match is found in a subfolder, past an
    // entry for another module.
    kelplugin::module_hosts().faust_sources = [&] {
        return std::vector<std::pair<std::string, fs::path>>{{"faust/Other", modules() / "x.dsp"},
                                                             {"faust/Moog", mine}};
    };
    EXPECT_EQ(require(faust_requirement("fa", "Moog", moog)).value(), mine);
    EXPECT_EQ(service.hits(), 0u);
    // The kept file stays the user's: it gets no entry in the index.
    EXPECT_TRUE(memory.items.empty());
}

TEST_F(ModuleInstall, UsersDifferingFaustSource) {
    faust_package("fa", "Moog", moog);
    ASSERT_TRUE(lib::write_file(modules() / "Moog.dsp", "mine"));
    // Without replace, a differing source is refused. The same call with replace moves the user's
    // file to Moog.dsp.mine and then writes the library's under the old name.
    auto clash = require(faust_requirement("fa", "Moog", moog));
    EXPECT_EQ(clash.error(),
              lib::Error::refused("module_clash",
                                  "This patch needs the Faust module Moog from the Community "
                                  "Library, and yours (Moog.dsp) differs. Replace yours (it's kept "
                                  "as Moog.dsp.mine) to install the patch."));
    EXPECT_EQ(require(faust_requirement("fa", "Moog", moog), true).value(), modules() / "Moog.dsp");
    EXPECT_EQ(kelplugin::read_file(modules() / "Moog.dsp.mine"), "mine");
    EXPECT_EQ(kelplugin::read_file(modules() / "Moog.dsp"), moog);
    // The entry holds the hash of the file's bytes as installed.
    EXPECT_EQ(memory.by_item("fa")->sha256, lib::sha256(moog));
}

TEST_F(ModuleInstall, FaustPackageMustMatchTheRequirement) {
    // The package is sound in itself, but its source isn't the one whose hash the requirement
    // gives, so nothing may be installed from it.
    faust_package("fa", "Moog", "process = !;");
    EXPECT_EQ(require(faust_requirement("fa", "Moog", moog)).error(), lib::Error::unreadable());
}

// The folder already holds the same source, so nothing is fetched, yet an entry is still written.
// A module the user asks for by itself is recorded with its version and author, unlike one that a
// patch merely needs.
TEST_F(ModuleInstall, FaustAskedForItselfRecordsTheSourceItHas) {
    ASSERT_TRUE(lib::write_file(modules() / "Moog.dsp", moog));
    auto package = lib::read_answer<lib::Package>(faust_package("fa", "Moog", moog, 3)).value();
    auto path = lib::install_with(service.client(), package, "u9", places, false, keys);
    ASSERT_TRUE(path) << path.error().text();
    // The index is held in a local because by_item returns a pointer, which has to stay valid for
    // the checks below.
    const lib::Index installed = index();
    const lib::Installed* e = installed.by_item("fa");
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->version, 3u);
    EXPECT_EQ(e->author_id, "u9");
    EXPECT_EQ(e->module, "");
    EXPECT_EQ(service.hits(), 0u);
}

TEST_F(ModuleInstall, NoBuildForThisPlatform) {
    service.package("c1", "latest",
                    R"({"kind":"compiled","item":"c1","name":"Delay","version":1,)"
                    R"("module":"native/Acme/Delay","files":[)" +
                        service.file("Delay.dll", "build", "MZ", "windows-x64") + "," +
                        service.file("Delay.dylib", "build", "CF", "macos-universal") + "]}");
    // The message lists the platforms that the package's files are tagged with. Its "for Linux"
    // means the test expects to run there.
    EXPECT_EQ(require(R"({"module":"native/Acme/Delay","item":"c1","min_version":1})").error(),
              lib::Error::refused("no_build", "Delay has no build for Linux: it plays on Windows "
                                              "and macOS only."));
}

TEST_F(ModuleInstall, UnsafeBuildNamesAndMakers) {
    const std::string req = R"({"module":"native/Acme/Delay","item":"c1","min_version":1})";
    // In turn: another platform's ending, an ending with no name before it, a path that doesn't
    // end in .so, and a character that isn't allowed in a name.
    for (std::string file : {"Delay.dll", ".so", "sub/../x.txt", "De$lay.so"}) {
        compiled_package("c1", "native/Acme/Delay", build, file);
        EXPECT_EQ(require(req).error(), lib::Error::unreadable()) << file;
    }
    compiled_package("c2", "native/../Delay", build);
    EXPECT_TRUE(require(R"({"module":"native/../Delay","item":"c2","min_version":1})")
                    .error()
                    .refused_with("bad_module_name"));
    // A refusal comes before any folder is made, so none of the rounds above leaves a native
    // folder behind.
    EXPECT_FALSE(fs::exists(modules() / "native"));
}

TEST_F(ModuleInstall, SignatureOfAnotherModule) {
    // The last argument is the module the signature is made for. It names Echo while the package
    // says Delay, so a signature can't be carried over from one module to another.
    compiled_package("c1", "native/Acme/Delay", build, "Delay.so", "native/Acme/Echo");
    EXPECT_EQ(require(R"({"module":"native/Acme/Delay","item":"c1","min_version":1})").error(),
              lib::Error::refused("unsigned_build",
                                  "Delay's build isn't signed by the Community Library this plugin "
                                  "trusts, so it wasn't installed. Try updating the plugin."));
    // With no keys left to check against, a correctly signed build is refused in the same way.
    keys.clear();
    compiled_package("c1", "native/Acme/Delay", build);
    EXPECT_TRUE(require(R"({"module":"native/Acme/Delay","item":"c1","min_version":1})")
                    .error()
                    .refused_with("unsigned_build"));
}

TEST_F(ModuleInstall, CompiledConflicts) {
    const std::string req = R"({"module":"native/Acme/Delay","item":"c1","min_version":1})";
    compiled_package("c1", "native/Acme/Delay", build);
    kelplugin::module_hosts().native_notes = [] {
        // The part before the colon is the bundle's file name, which the message repeats. A module
        // inside a bundle can't be moved aside by itself, so the user is asked to take the whole
        // bundle out.
        return std::vector<kelplugin::NativeNote>{{"Tools.kbundle: Delay", "native/Acme/Delay"}};
    };
    EXPECT_EQ(require(req).error(),
              lib::Error::refused("module_in_bundle",
                                  "You have Delay in your bundle Tools.kbundle already. Take that "
                                  "bundle out of native/ in your modules folder to install the "
                                  "Community Library's."));

    ASSERT_TRUE(lib::write_file(modules() / "native" / "Mine" / "MyDelay.so", "own"));
    ASSERT_TRUE(lib::write_file(modules() / "native" / "Mine" / "MyDelay.sig", "own sig"));
    kelplugin::module_hosts().native_notes = [] {
        // The second note has no module name, as for a file whose module isn't known, and must not
        // count as a conflict.
        return std::vector<kelplugin::NativeNote>{{"Mine/MyDelay.so", "native/Acme/Delay"},
                                                  {"Other.so", std::nullopt}};
    };
    // The asker changes just the wording, here "This bundle" and "install the bundle".
    auto clash = require(req, false, "bundle");
    EXPECT_EQ(clash.error().text(),
              "This bundle needs the compiled module Delay from the Community Library, and you "
              "have a build of your own (MyDelay.so). Replace yours (it's kept as MyDelay.so.mine) "
              "to install the bundle.");
    // Replacing renames the user's build and removes the signature next to it. The library's build
    // then goes to the folder of its own maker, Acme, and not to Mine where the old one was.
    ASSERT_TRUE(require(req, true));
    EXPECT_TRUE(fs::exists(modules() / "native" / "Mine" / "MyDelay.so.mine"));
    EXPECT_FALSE(fs::exists(modules() / "native" / "Mine" / "MyDelay.sig"));
    EXPECT_EQ(kelplugin::read_file(modules() / "native" / "Acme" / "Delay.so"), build);
}

TEST_F(ModuleInstall, OlderOwnBuildIsReplaced) {
    const std::string old_build = "older build";
    const fs::path old_file = modules() / "native" / "Acme" / "DelayOld.so";
    ASSERT_TRUE(lib::write_file(old_file, old_build));
    ASSERT_TRUE(lib::write_file(modules() / "native" / "Acme" / "DelayOld.sig", "sig"));
    lib::Installed own;
    own.item = "c1";
    own.kind = "compiled";
    own.version = 1;
    // Path and hash both match the file on disk, which marks it as a build the library installed.
    // That's why it can be replaced below with replace set to false.
    own.path = old_file;
    own.sha256 = lib::sha256(old_build);
    memory.put(own);
    kelplugin::module_hosts().native_notes = [] {
        return std::vector<kelplugin::NativeNote>{{"Acme/DelayOld.so", "native/Acme/Delay"}};
    };
    // Asked for itself at a newer version.
    auto package =
        lib::read_answer<lib::Package>(compiled_package("c1", "native/Acme/Delay", build)).value();
    package.version = 2;
    // The entry has version 1 and 2 is asked for, so the build on disk is too old. The call is
    // made directly because require asks on behalf of an item, never for the module itself.
    lib::Requirement r{"native/Acme/Delay", "c1", 2, std::nullopt};
    lib::Changes changes(places.index_file);
    auto path = lib::install_module(service.client(), r, lib::Asker::itself(package, "u"),
                                    modules(), memory, false, keys, changes);
    ASSERT_TRUE(path) << path.error().text();
    changes.keep();
    EXPECT_FALSE(fs::exists(old_file));
    // The old signature has to go with its build, since the new files have another name and
    // wouldn't overwrite it.
    EXPECT_FALSE(fs::exists(modules() / "native" / "Acme" / "DelayOld.sig"));
    EXPECT_EQ(memory.by_item("c1")->version, 2u);
    EXPECT_EQ(memory.by_item("c1")->path, modules() / "native" / "Acme" / "Delay.so");
}

TEST_F(ModuleInstall, NewEnoughOwnBuildIsKept) {
    compiled_package("c1", "native/Acme/Delay", build);
    const std::string req = R"({"module":"native/Acme/Delay","item":"c1","min_version":1})";
    auto first = require(req).value();
    // Counted after the first install, so the second call has to be settled by the entry in
    // memory: version 1 meets the minimum of 1.
    const std::size_t hits = service.hits();
    EXPECT_EQ(require(req).value(), first);
    EXPECT_EQ(service.hits(), hits);
}

} // namespace
