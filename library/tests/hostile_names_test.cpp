/*
 * Checks that a module kind taken from a package or a caller can't lead the installer or the
 * source lookup outside the modules folder. The fixture puts the modules folder two levels down
 * and a user's file beside that tree, so a path that climbed out would land on something the tests
 * can see. The first test brings each bad kind in by several sorts of package and expects the same
 * refusal, no request and an unchanged disk. The second asks `module_source` directly, by name and
 * through the sources a host lists.
 */
#include "install_support.hpp"

#include "kelplugin/library/modules.hpp"

#include "ruvazidiv/interface.hpp"

namespace {

using namespace library_test;

// Every file and folder below the folder, relative to it.
std::vector<std::string> entries_under(const fs::path& folder) {
    std::vector<std::string> out;
    std::error_code ec;
    // The error-code overloads end the walk quietly at a folder that can't be read, where the
    // others would throw.
    for (fs::recursive_directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        out.push_back(fs::relative(it->path(), folder).generic_string());
    // Directory order is unspecified, so the list is sorted before it is compared.
    std::sort(out.begin(), out.end());
    return out;
}

class HostileNames : public Installing {
protected:
    HostileNames() {
        // Two levels deep, so that "../../outside" is a folder of the test's own.
        places = lib::Places::of(dir.path() / "data", dir.path() / "user" / "modules", std::nullopt,
                                 dir.path() / "patches");
        // EXPECT, because GoogleTest's ASSERT macros return from the function and can't be used in
        // a constructor.
        EXPECT_TRUE(lib::write_file(outside, "the user's file outside the modules folder"));
    }
    // Set from the base class's `dir` before the constructor's body runs, which is why the body
    // can already write to it.
    const fs::path outside = dir.path() / "outside" / "Moog.dsp";
};

// A module kind from outside is checked by the name rules before it becomes a
// path: refused before any request, and nothing is made, moved or written
// anywhere, whichever road the kind comes by.
TEST_F(HostileNames, RefusedBeforeAnyDownload) {
    // The zero byte is added separately because a string built from a plain literal stops at the
    // first one.
    const std::string nul = std::string("faust/Trojan.json") + '\0';
    const std::string refused = "it has one of / \\ : * ? \" < > |";
    struct Case {
        std::string kind;
        std::string problem; // after "Can't install a module from the Community Library: "
    };
    // After "faust/" all the rest is the name, so further slashes are reported as bad characters;
    // a "native/" kind with too many parts is refused for its shape instead. Control characters
    // get the same wording as the listed ones and are shown escaped: the bytes C2 85 are U+0085 in
    // UTF-8.
    const Case cases[] = {
        {nul, "its name in \"faust/Trojan.json\\0\": " + refused},
        {"faust/../../outside/Moog", "its name in \"faust/../../outside/Moog\": " + refused},
        {"faust/..", "its name in \"faust/..\": it starts or ends with a space or a dot"},
        {"faust/.hidden", "its name in \"faust/.hidden\": it starts or ends with a space or a dot"},
        {"faust/a\nb", "its name in \"faust/a\\nb\": " + refused},
        {"faust/" + std::string(300, 'x'),
         "its name in \"faust/" + std::string(300, 'x') + "\": it's longer than 40 characters"},
        {"native/../Delay",
         "its maker's name in \"native/../Delay\": it starts or ends with a space or a dot"},
        {"native/Acme/../../outside/x",
         "its module is named \"native/Acme/../../outside/x\": a compiled module is "
         "native/<Vendor>/<Name>"},
        {"native/Acme/Delay\xc2\x85", "its name in \"native/Acme/Delay\\u{85}\": " + refused},
    };
    const std::string source = "process = _;\n";
    const std::string build = "\x7f"
                              "ELF";
    for (const Case& c : cases) {
        const bool faust = c.kind.starts_with("faust/");
        // The service would serve the module, were it ever asked.
        std::string own;
        if (faust) {
            // The package's own name is a harmless "M", so the module kind is the only thing to
            // refuse.
            own = R"({"kind":"faust","item":"fa05","name":"M","version":1,"module":)" +
                  json_text(c.kind) + R"(,"source_hash":")" + lib::faust_hash(source) +
                  R"(","files":[)" + service.file("M.dsp", "source", source) + "]}";
            service.package("fa05", "1", own);
        } else {
            own = compiled_package("fa05", c.kind, build);
        }
        const std::string requirement = R"({"module":)" + json_text(c.kind) +
                                        R"(,"item":"fa05","min_version":1,"source_hash":")" +
                                        lib::faust_hash(source) + R"("})";
        std::vector<std::pair<std::string, std::string>> roads = {
            {"the module itself", own},
            {"a patch's requirement",
             R"({"kind":"patch","item":"ab","name":"P","version":1,"patch":{},"files":[)" +
                 service.file("wt/a.wav", "table", "RIFF") + R"(],"requires":[)" + requirement +
                 "]}"},
            {"a composite's requirement",
             R"({"kind":"composite","item":"cc","name":"Duo","version":1,)"
             R"("module":"composite/Duo","composite":{"name":"Duo","modules":[]},"requires":[)" +
                 requirement + "]}"},
        };
        if (!faust)
            roads.emplace_back("a bundle's requirement",
                               R"({"kind":"bundle","item":"b0","name":"B","version":1,)"
                               R"("requires":[)" +
                                   requirement + "]}");
        for (const auto& [road, package] : roads) {
            SCOPED_TRACE(road + ": " + c.kind);
            auto r = install(package, true); // "Replace Mine" agreed
            ASSERT_FALSE(r);
            EXPECT_EQ(r.error(),
                      lib::Error::refused("bad_module_name",
                                          "Can't install a module from the Community Library: " +
                                              c.problem));
            // The installer's text has to match the name rule's own explanation word for word, so
            // the two can't drift apart.
            EXPECT_EQ(r.error().text(), "Can't install a module from the Community Library: " +
                                            *ruvazidiv::module_kind_problem(c.kind));
            // The service is shared by all the cases, so this count covers every road tried so
            // far.
            EXPECT_EQ(service.hits(), 0u);
            // Not even the data or modules folder has been created, since the refusal comes before
            // any of that.
            EXPECT_EQ(entries_under(dir.path()),
                      (std::vector<std::string>{"outside", "outside/Moog.dsp"}));
            EXPECT_EQ(kelplugin::read_file(outside), "the user's file outside the modules folder");
        }
    }
}

TEST_F(HostileNames, SourcesAreLookedForOnlyInsideTheModulesFolder) {
    // This file really exists where "faust/../Moog" would lead, so an empty result can't be put
    // down to a missing file.
    ASSERT_TRUE(lib::write_file(dir.path() / "user" / "Moog.dsp", "one level up"));
    ASSERT_TRUE(lib::write_file(modules() / "Moog.dsp", "mine"));
    EXPECT_EQ(lib::module_source(modules(), "faust/Moog"), modules() / "Moog.dsp");
    // "faust/./Moog" and "faust/sub/../Moog" would resolve to the file just found and are still
    // refused: the name is judged as written, not by where it ends up.
    for (const std::string& kind :
         std::vector<std::string>{"faust/../../outside/Moog", "faust/../Moog", "faust/./Moog",
                                  "faust/sub/../Moog", std::string("faust/Moog") + '\0'})
        EXPECT_EQ(lib::module_source(modules(), kind), std::nullopt) << kind;

    // A source the Faust host lists is taken only when it lies in the folder.
    kelplugin::module_hosts().faust_sources = [&] {
        return std::vector<std::pair<std::string, fs::path>>{
            {"faust/Far", modules() / ".." / ".." / "outside" / "Moog.dsp"},
            {"faust/Near", modules() / "sub" / "Near.dsp"}};
    };
    EXPECT_EQ(lib::module_source(modules(), "faust/Far"), std::nullopt);
    // Nothing was written at this path, so a listed source is judged by where it lies and not by
    // whether it exists.
    EXPECT_EQ(lib::module_source(modules(), "faust/Near"), modules() / "sub" / "Near.dsp");
}

} // namespace
