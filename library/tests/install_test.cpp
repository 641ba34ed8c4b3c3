/*
 * Runs whole installs against the fake service and checks the files, the index and the error texts
 * that result. Packages are written as JSON text, read the way a service answer is, and installed
 * into the fixture's temporary folders. The tests then follow what happens when something is
 * already there: the user's own or edited files survive under their own or a new name, and
 * unchanged ones are replaced in place. Refusals are checked for what they leave behind as well as
 * for their message.
 */
#include "install_support.hpp"

#include <cstdio>

namespace {

using namespace library_test;

// The digest as the system's sha256sum tool computes it.
std::string sha256sum(const fs::path& file) {
    // A second implementation of the digest, so that the index's hashes aren't checked with the
    // code that made them.
    std::string command = "sha256sum '" + file.string() + "'";
    FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr)
        return {};
    // The tool prints 64 hex digits and then the file name, so reading 64 bytes takes the digest
    // alone. A missing file prints nothing there and gives an empty string, which matches no real
    // digest.
    char out[65] = {};
    std::size_t n = std::fread(out, 1, 64, pipe);
    ::pclose(pipe);
    return std::string(out, n);
}

const std::string moog = "import(\"stdfaust.lib\");\nprocess = ve.moog_vcf(0.5, 1000);\n";
// The literal is split because E is a hex digit and "\x7fE" would be read as one escape. One byte
// plus the 15 characters after it make the length of 16.
const std::string delay = std::string("\x7f"
                                      "ELF built delay",
                                      16);

class Install : public Installing {};

TEST_F(Install, PatchWithTablesAFaustAndACompiledModule) {
    faust_package("fa05", "Moog", moog);
    compiled_package("c0de", "native/Acme/Delay", delay);
    const std::string patch = R"({"name": "Warm Pad", "modules": [)"
                              R"({"kind": "kel/Wavetable", "id": 1, "file": "wt/a.wav"},)"
                              R"({"kind": "faust/Moog", "id": 2},)"
                              R"({"kind": "native/Acme/Delay", "id": 3}], "cables": []})";
    // The package requires both modules and brings two tables, though the patch's text names only
    // one of them; both tables must be installed.
    auto path = install(R"({"kind":"patch","item":"9a7c","name":"Warm Pad","slug":"warm-pad",)"
                        R"("version":4,"author":"Ann","patch":)" +
                        patch + R"(,"files":[)" + service.file("wt/a.wav", "table", "RIFFa") + "," +
                        service.file("wt/b.wav", "table", "RIFFb") + R"(],"requires":[)" +
                        faust_requirement("fa05", "Moog", moog) +
                        R"(,{"module":"native/Acme/Delay","item":"c0de","min_version":1}]})");
    ASSERT_TRUE(path) << path.error().text();
    // The folder comes from the author and the file name from the item's name, not from its slug.
    EXPECT_EQ(*path, places.patch_folder / "Ann" / "Warm Pad.json");
    // No table had to move, so the patch is stored exactly as it came, with its spacing.
    EXPECT_EQ(kelplugin::read_file(*path), patch);
    EXPECT_EQ(kelplugin::read_file(modules() / "wt" / "b.wav"), "RIFFb");
    EXPECT_EQ(kelplugin::read_file(modules() / "Moog.dsp"), moog);
    EXPECT_EQ(kelplugin::read_file(modules() / "native" / "Acme" / "Delay.so"), delay);
    EXPECT_TRUE(fs::exists(modules() / "native" / "Acme" / "Delay.sig"));

    auto items = index().items;
    ASSERT_EQ(items.size(), 3u);
    // Required modules are listed in the order of the requirements and the patch comes last.
    EXPECT_EQ(items[0].item, "fa05");
    EXPECT_EQ(items[0].module, "faust/Moog");
    EXPECT_EQ(items[0].author_id, "");
    EXPECT_EQ(items[1].item, "c0de");
    EXPECT_EQ(items[1].kind, "compiled");
    EXPECT_EQ(items[2].item, "9a7c");
    EXPECT_EQ(items[2].author_id, "author-1");
    EXPECT_EQ(items[2].version, 4u);
    std::size_t checked = 0;
    for (const lib::Installed& e : items) {
        // An entry's own path is complete, while the files it lists are relative to the modules
        // folder.
        EXPECT_EQ(sha256sum(e.path), e.sha256) << e.path;
        ++checked;
        for (const lib::InstalledFile& f : e.files) {
            EXPECT_EQ(sha256sum(modules() / f.path), f.sha256) << f.path;
            ++checked;
        }
    }
    // Three entries and two listed files make five. The count guards against loops that pass
    // because a list was empty.
    EXPECT_EQ(checked, 5u);
}

TEST_F(Install, UnknownKind) {
    // Kinds are matched by exact case, so "Patch" is unknown even though "patch" is installed
    // elsewhere in these tests.
    auto r = install(R"({"kind":"Patch","item":"a","name":"N","version":1})");
    EXPECT_EQ(r.error(),
              lib::Error::refused("not_yet", "This version of Kelvane Rivirav doesn't know this "
                                             "kind of item. Try updating the plugin."));
}

// The item is fixed as "ab", so two installs from this helper are an update of one item, not two
// items. The text is inserted as raw JSON.
std::string patch_package(const std::string& name, const std::string& author,
                          const std::string& text = R"({"name":"x"})", std::uint32_t version = 1) {
    return R"({"kind":"patch","item":"ab","name":)" + json_text(name) + R"(,"author":)" +
           json_text(author) + R"(,"version":)" + std::to_string(version) + R"(,"patch":)" + text +
           "}";
}

TEST_F(Install, SafeNames) {
    // Slashes and colons become dashes, and a name of nothing but dots falls back to "Patch".
    EXPECT_EQ(install(patch_package("...", "AC/DC: Live")).value(),
              places.patch_folder / "AC-DC- Live" / "Patch.json");
    // Swaps the item's id so that this is a separate install and not an update of the first. "nul"
    // and "COM1" are device names on Windows in any case, so each gets a dash at the end, on Linux
    // too.
    std::string other = patch_package("nul", "COM1");
    other.replace(other.find("\"ab\""), 4, "\"cd\"");
    EXPECT_EQ(install(other).value(), places.patch_folder / "COM1-" / "nul-.json");
}

TEST_F(Install, EditedPatchGetsANewName) {
    auto first = install(patch_package("Pad", "Ann")).value();
    // After the edit the file is no longer what was installed. The update must leave it alone,
    // write "Pad 2.json" beside it and point the index there.
    ASSERT_TRUE(kelplugin::write_text(first, "my edit"));
    auto second = install(patch_package("Pad", "Ann", R"({"name":"y"})", 2)).value();
    EXPECT_EQ(second, places.patch_folder / "Ann" / "Pad 2.json");
    EXPECT_EQ(kelplugin::read_file(first), "my edit");
    EXPECT_EQ(index().by_item("ab")->path, second);
}

TEST_F(Install, UnchangedPatchIsReplacedInPlace) {
    auto first = install(patch_package("Pad", "Ann")).value();
    // The update has a new name and author, yet the file stays at "Ann/Pad.json": an item keeps
    // its place as long as its file is unchanged.
    auto second = install(patch_package("Renamed", "Bob", R"({"name":"y"})", 2)).value();
    EXPECT_EQ(second, first);
    EXPECT_EQ(kelplugin::read_file(first), R"({"name":"y"})");
    EXPECT_EQ(index().items.size(), 1u);
}

TEST_F(Install, TablesMoveAsideFromTheUsersFiles) {
    ASSERT_TRUE(lib::write_file(modules() / "wt" / "a.wav", "user's own"));
    // Both modules name the same table, but only the kel/Wavetable reference follows it to its new
    // folder. The sampler's "file" is left as it was.
    const std::string text = R"({"modules":[{"kind":"kel/Wavetable","id":1,"file":"wt/a.wav"},)"
                             R"({"kind":"kel/Sampler","id":2,"file":"wt/a.wav"}],"b":1.50})";
    auto path = install(R"({"kind":"patch","item":"ab","name":"P","slug":"warm","version":1,)"
                        R"("patch":)" +
                        text + R"(,"files":[)" + service.file("wt/a.wav", "table", "RIFF") + "]}");
    ASSERT_TRUE(path) << path.error().text();
    EXPECT_EQ(kelplugin::read_file(modules() / "wt" / "a.wav"), "user's own");
    EXPECT_EQ(kelplugin::read_file(modules() / "warm" / "a.wav"), "RIFF");
    // Changing a reference means writing the patch anew, with sorted keys and an indent of two.
    // Numbers keep their spelling: 1.50 doesn't become 1.5.
    EXPECT_EQ(kelplugin::read_file(*path), R"({
  "b": 1.50,
  "modules": [
    {
      "file": "warm/a.wav",
      "id": 1,
      "kind": "kel/Wavetable"
    },
    {
      "file": "wt/a.wav",
      "id": 2,
      "kind": "kel/Sampler"
    }
  ]
})");
    // The index lists the table where it landed, not where the package put it, so it never claims
    // the user's "wt/a.wav".
    EXPECT_EQ(index().items[0].files,
              (std::vector<lib::InstalledFile>{{"warm/a.wav", lib::sha256("RIFF")}}));

    // The slug's folder is taken too: the next number.
    ASSERT_TRUE(lib::write_file(modules() / "warm" / "a.wav", "also mine"));
    ASSERT_TRUE(lib::write_file(modules() / "wt" / "b.wav", "mine as well"));
    ASSERT_TRUE(install(R"({"kind":"patch","item":"cd","name":"Q","slug":"warm","version":1,)"
                        R"("patch":{},"files":[)" +
                        service.file("wt/a.wav", "table", "RIFF2") + "]}"));
    EXPECT_EQ(kelplugin::read_file(modules() / "warm-2" / "a.wav"), "RIFF2");
}

// Every file below the modules folder, relative to it.
std::vector<std::string> files_under(const fs::path& folder) {
    std::vector<std::string> out;
    std::error_code ec;
    // With an error code, a folder that doesn't exist gives an empty list instead of an exception.
    // Folders themselves aren't listed.
    for (fs::recursive_directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        if (it->is_regular_file())
            out.push_back(fs::relative(it->path(), folder).generic_string());
    return out;
}

TEST_F(Install, TablesLandOnlyAsWaveFilesOutsideTheModuleScanners) {
    // A patch's and a composite's tables may not become modules, module
    // libraries, packages or signatures; nothing is fetched, installed or
    // written before the refusal, not even the required module.
    faust_package("fa05", "Moog", moog);
    const std::string composite = R"({"name":"Pair","modules":[],"cables":[]})";
    // Each path breaks a rule: a wrong, missing or doubled extension, no name before it, a first
    // folder called native in any case, a step upwards, more than three parts, a colon, or a
    // leading space.
    for (const char* bad :
         {"native/acme/evil.so", "Evil.dsp", "Trojan.json", "x.lib", "a.ruvazidiv", "b.kelbundle",
          "Delay.sig", "native/acme/t.wav", "NATIVE/t.wav", "wt/a.wav.so", "wt/.wav", "a.wave",
          "wt/a", "../a.wav", "a/b/c/d.wav", "c:a.wav", " a.wav"}) {
        // Each head leaves its object open, and the text added below closes it. That way the same
        // bad path is tried on both kinds.
        for (const std::string& head :
             {std::string(R"({"kind":"patch","patch":{})"),
              R"({"kind":"composite","module":"composite/Pair","composite":)" + composite}) {
            auto r = install(head + R"(,"item":"ab","name":"P","version":1,"files":[)" +
                             service.file(bad, "table", "RIFF") + R"(],"requires":[)" +
                             faust_requirement("fa05", "Moog", moog) + "]}");
            ASSERT_FALSE(r) << bad;
            EXPECT_EQ(r.error(),
                      lib::Error::refused("bad_file_path", "\"" + std::string(bad) +
                                                               "\" isn't a table's path in the "
                                                               "modules folder."));
            // Searches from the root of the temporary folder, so the patches and the index would
            // be noticed as well as the modules.
            EXPECT_EQ(files_under(dir.path()), std::vector<std::string>{}) << bad;
        }
    }
    // The check runs on the package alone: even the required module, which the service has ready,
    // was not requested.
    EXPECT_EQ(service.hits(), 0u);

    // Wave files in up to three parts go where they say.
    for (const char* good : {"a.wav", "wt/b.WAV", "a/b/c.Wav", "native.wav", "x/native/d.wav"}) {
        auto r = install(R"({"kind":"patch","patch":{},"item":"ok","name":"P","version":1,)"
                         R"("files":[)" +
                         service.file(good, "table", std::string("RIFF") + good) + "]}");
        ASSERT_TRUE(r) << good << ": " << r.error().text();
        EXPECT_EQ(kelplugin::read_file(modules() / good), std::string("RIFF") + good);
    }
}

TEST_F(Install, DownloadFailureLeavesTheIndexAlone) {
    // Gives the index real content first, so the comparison at the end is between two existing
    // files.
    install(patch_package("Pad", "Ann")).value();
    const auto before = kelplugin::read_file(places.index_file);
    std::string bad_file =
        R"({"path":"wt/x.wav","role":"table","sha256":")" + lib::sha256("other") + R"("})";
    // The service answers with status 200 but with bytes that don't match the digest they were
    // requested by. This counts as a download that didn't arrive whole.
    service.on("files/" + lib::sha256("other"), kel_test::Answer::raw(200, "not it"));
    auto r = install(R"({"kind":"patch","item":"zz","name":"P","version":1,"patch":{},"files":[)" +
                     bad_file + "]}");
    EXPECT_EQ(r.error(), lib::Error::incomplete("wt/x.wav"));
    EXPECT_EQ(kelplugin::read_file(places.index_file), before);
}

TEST_F(Install, UnreadableIndexIsKeptAside) {
    // A broken index doesn't stop the install. It's set aside with its bytes intact, and a new
    // index starts with this one item.
    ASSERT_TRUE(lib::write_file(places.index_file, "{not json"));
    ASSERT_TRUE(install(patch_package("Pad", "Ann")));
    EXPECT_EQ(kelplugin::read_file(places.index_file.string() + ".bad"), "{not json");
    EXPECT_EQ(index().items.size(), 1u);
}

const std::string composite = R"({"name":"Duo","modules":[{"kind":"kel/VCO","id":1}],"cables":[]})";

std::string composite_package(const std::string& text,
                              const std::string& module = "composite/Duo") {
    // The module's name can be given separately from the definition's text, so a test can make the
    // two disagree.
    return R"({"kind":"composite","item":"c0","name":"Duo","version":1,"module":)" +
           json_text(module) + R"(,"composite":)" + text + "}";
}

TEST_F(Install, Composite) {
    // The same definition, written differently, is no clash.
    ASSERT_TRUE(
        lib::write_file(modules() / "Duo.json",
                        R"({ "modules": [ {"id": 1, "kind": "kel/VCO"} ], "name": "Duo" })"));
    // The user's file has other spacing, another key order and no "cables" at all, and still
    // counts as equal to a definition with an empty list. The install therefore goes ahead without
    // replace.
    auto path = install(composite_package(composite));
    ASSERT_TRUE(path) << path.error().text();
    EXPECT_EQ(*path, modules() / "Duo.json");
    EXPECT_EQ(index().by_item("c0")->name, "Duo");

    // Emptying the modules makes it a real difference. The index already lists this item, but that
    // doesn't permit overwriting the edited file.
    ASSERT_TRUE(lib::write_file(*path, R"({"name":"Duo","modules":[]})"));
    auto clash = install(composite_package(composite));
    EXPECT_TRUE(clash.error().refused_with("module_clash"));
    EXPECT_EQ(clash.error().text(),
              "You have a module named Duo already (Duo.json), and it differs from the Community "
              "Library's. Replace yours (it's kept as Duo.json.mine) to install this one.");
    // With replace set, the user's version is renamed before the library's takes its place.
    ASSERT_TRUE(install(composite_package(composite), true));
    EXPECT_EQ(kelplugin::read_file(modules() / "Duo.json.mine"), R"({"name":"Duo","modules":[]})");

    // The name in the definition must match the module's name in the package. In the second case
    // they do match, but a slash isn't allowed in a composite's name.
    EXPECT_EQ(install(composite_package(composite, "composite/Other")).error(),
              lib::Error::unreadable());
    EXPECT_EQ(install(composite_package(R"({"name":"a/b","modules":[]})", "composite/a/b")).error(),
              lib::Error::unreadable());
}

TEST_F(Install, Bundle) {
    compiled_package("c1", "native/Acme/Delay", delay);
    // Echo has a build for Windows alone, so on Linux it's a module that exists but can't be
    // installed.
    std::string windows_only = R"({"kind":"compiled","item":"c2","name":"Echo","version":1,)"
                               R"("module":"native/Acme/Echo","files":[)" +
                               service.file("Echo.dll", "build", "MZ", "windows-x64") + "]}";
    service.package("c2", "latest", windows_only);
    // The parameter ends in an underscore because requires is a keyword in C++20.
    auto bundle = [](const std::string& requires_) {
        return R"({"kind":"bundle","item":"b0","name":"Tools","version":1,"requires":[)" +
               requires_ + "]}";
    };
    // With no usable module at all, the bundle is refused instead of being installed empty.
    auto none = install(bundle(R"({"module":"native/Acme/Echo","item":"c2","min_version":1})"));
    EXPECT_EQ(none.error(),
              lib::Error::refused("no_build", "None of Tools's modules has a build for Linux."));
    // One usable module is enough. The Faust requirement is passed over although no package is
    // registered for it, and so is Echo for lack of a Linux build.
    auto path = install(bundle(R"({"module":"native/Acme/Delay","item":"c1","min_version":1},)"
                               R"({"module":"faust/Skip","item":"f","min_version":1},)"
                               R"({"module":"native/Acme/Echo","item":"c2","min_version":1})"));
    ASSERT_TRUE(path) << path.error().text();
    EXPECT_EQ(*path, modules() / "native");
    // The entry lists the ids of the items really installed, not module names, so the two that
    // were passed over are absent. A bundle has no file of its own, only the shared native folder,
    // hence the empty digest.
    EXPECT_EQ(index().by_item("b0")->modules, std::vector<std::string>{"c1"});
    EXPECT_TRUE(index().by_item("b0")->sha256.empty());
}

} // namespace
