/*
 * Checks the rules that turn names and paths from the library into file names, and the walks that
 * find a patch's modules and tables. The name tests are tables of input and expected result, with
 * the limits tried from both sides. The later tests rewrite table paths in patch text and follow
 * nested composites, first on a parsed patch and then on patch files. No test here uses the
 * network.
 */
#include "kel_testing/temp_dir.hpp"
#include "kelplugin/files.hpp"
#include "kelplugin/library/install.hpp"
#include "kelplugin/library/modules.hpp"

#include "rovivev/patch/patch.hpp"

#include <gtest/gtest.h>

namespace lib = kelplugin::library;
namespace fs = std::filesystem;

namespace {

TEST(FileName, Cases) {
    struct Case {
        std::string name, want;
    };
    // Windows device names get a dash at the end whatever their case or extension, while COM10
    // isn't one of them. A name of nothing but dots falls back to the second argument. The limit
    // of 80 counts characters, so 79 letters and a two-byte é pass whole.
    for (const Case& c :
         {Case{"AC/DC: Live", "AC-DC- Live"}, Case{"...", "Patch"}, Case{"nul", "nul-"},
          Case{"con.json", "con.json-"}, Case{"COM1", "COM1-"}, Case{"COM10", "COM10"},
          Case{"lpt9.x", "lpt9.x-"}, Case{"  Pad. . ", "Pad."},
          Case{"a\tb\x7f"
               "c",
               "a-b-c"},
          Case{"Ünïcode \xc2\x85", "Ünïcode -"}, Case{"a*b?c\"d<e>f|g\\h", "a-b-c-d-e-f-g-h"},
          Case{std::string(100, 'x'), std::string(80, 'x')},
          Case{std::string(79, 'x') + "é", std::string(79, 'x') + "é"}})
        EXPECT_EQ(lib::file_name(c.name, "Patch"), c.want) << c.name;

    // Whole characters, no more than the file system takes with the numbers
    // an install may add: 60 of 80 three-byte letters, 45 of 80 four-byte ones.
    std::string kana, clefs;
    for (int i = 0; i < 80; ++i) {
        kana += "\u30AB";
        clefs += "\U0001D11E";
    }
    // The limit of 180 bytes falls between characters in both strings (60 times 3 and 45 times 4),
    // so substr doesn't split one here.
    EXPECT_EQ(lib::file_name(kana, "Patch"), kana.substr(0, 180));
    EXPECT_EQ(lib::file_name(clefs, "Patch"), clefs.substr(0, 180));
}

TEST(TablePlace, Cases) {
    const fs::path m = "/m";
    EXPECT_EQ(lib::table_place(m, "wt/a.wav").value(), "/m/wt/a.wav");
    EXPECT_EQ(lib::table_place(m, "a/b/c.wav").value(), "/m/a/b/c.wav");
    // Two folders above the file are allowed and three aren't. The length of 7 keeps the zero byte
    // inside the string, which would otherwise end at it. A long name is refused both as a file
    // and as a folder.
    for (std::string bad : std::initializer_list<std::string>{
             "../a.wav", "a/b/c/d.wav", "c:a.wav", " a.wav", "a.wav ", "a//b.wav", "./a.wav", "",
             "a\\b.wav", std::string("a\0b.wav", 7), "a/", "a.dsp", "native/a.wav", ".wav",
             "wt/" + std::string(300, 'n') + ".wav", std::string(300, 'n') + "/a.wav"}) {
        auto r = lib::table_place(m, bad);
        ASSERT_FALSE(r) << bad;
        EXPECT_TRUE(r.error().refused_with("bad_file_path"));
    }
    EXPECT_EQ(lib::table_place(m, "../a.wav").error().text(),
              "\"../a.wav\" isn't a table's path in the modules folder.");
}

TEST(LibraryName, Cases) {
    EXPECT_EQ(lib::library_name("builds/linux/My Delay-2_x.SO"), "My Delay-2_x.SO");
    // The ending counts towards the limit: 177 + 3 = 180 characters pass, and 178 + 3 = 181 don't.
    // Folders before the name are dropped, and the ending may be in capitals.
    EXPECT_EQ(lib::library_name(std::string(177, 'x') + ".so"), std::string(177, 'x') + ".so");
    for (std::string bad :
         std::initializer_list<std::string>{"Delay.dll", "x/.so", "Delay", "Dé.so", "a/b/c:.so",
                                            "Delay.so.1", std::string(178, 'x') + ".so"})
        EXPECT_FALSE(lib::library_name(bad)) << bad;
}

TEST(Repoint, RewritesFilesButNotSamplers) {
    // Both changes start from the same path. The first one wins, so every rewritten file below
    // reads s/a.wav.
    const std::vector<lib::PathChange> changes{{"wt/a.wav", "s/a.wav"}, {"wt/a.wav", "t/a.wav"}};
    auto text = lib::repoint(
        R"({"z":[],"a":{},"m":[{"kind":"kel/Grains","file":"wt/a.wav"},)"
        R"({"file":"wt/a.wav","kind":"custom/X","inner":{"kind":"k","file":"wt/a.wav"}},)"
        R"({"kind":1,"file":"wt/a.wav"}],"n":-0.0e5,"s":"\u00e9"})",
        changes);
    ASSERT_TRUE(text);
    // A file is rewritten in custom/X and in the object nested in it, but not beside kel/Grains or
    // a kind that isn't a string. Keys come out sorted, while the number and the escape keep their
    // original spelling.
    EXPECT_EQ(*text, R"({
  "a": {},
  "m": [
    {
      "file": "wt/a.wav",
      "kind": "kel/Grains"
    },
    {
      "file": "s/a.wav",
      "inner": {
        "file": "s/a.wav",
        "kind": "k"
      },
      "kind": "custom/X"
    },
    {
      "file": "wt/a.wav",
      "kind": 1
    }
  ],
  "n": -0.0e5,
  "s": "\u00e9",
  "z": []
})");
    EXPECT_EQ(lib::repoint("{oops", changes).error(), lib::Error::unreadable());
}

TEST(Clavias, LooksUpASortedTable) {
    EXPECT_FALSE(lib::is_clavias(std::string(64, 'a')));
    // The lookup needs its table in ascending order. It compares whole entries, so "2" isn't found
    // through "22".
    const std::string_view table[] = {"11", "22", "33"};
    EXPECT_TRUE(lib::is_clavias("22", table));
    EXPECT_FALSE(lib::is_clavias("2", table));
}

// A patch whose native module sits in a composite three levels down.
const char* nested = R"({"name":"N","cables":[],
  "modules":[{"kind":"composite/A","id":1},{"kind":"faust/Comb","id":2},
             {"kind":"faust/Mine","id":3,"file":"wt/a.wav"},
             {"kind":"kel/Sampler","id":4,"file":"s.wav"}],
  "composites":[{"name":"A","modules":[{"kind":"composite/B","id":1}],
    "composites":[{"name":"B","modules":[{"kind":"composite/C","id":1}],
      "composites":[{"name":"C","modules":[{"kind":"native/Acme/Deep","id":1,"file":"wt/deep.wav"}]}]}]}]})";

TEST(ModulesOfAPatch, FollowComposites) {
    auto patch = rovivev::patch::Patch::from_json(nested);
    ASSERT_TRUE(patch) << patch.error().text;
    std::set<std::string> faust, native, tables;
    lib::faust_modules_of(patch->modules, patch->composites, 0, faust);
    lib::native_modules_of(patch->modules, patch->composites, 0, native);
    lib::tables_of(patch->modules, patch->composites, 0, tables);
    // faust/Comb is left out although it has the same prefix, and so is the sampler's s.wav from
    // the tables. The native module and its table are found through A, B and C.
    EXPECT_EQ(faust, std::set<std::string>{"faust/Mine"});
    EXPECT_EQ(native, std::set<std::string>{"native/Acme/Deep"});
    EXPECT_EQ(tables, (std::set<std::string>{"wt/a.wav", "wt/deep.wav"}));
    native.clear();
    // The third argument is the depth already reached. Starting at 14, the walk hits its limit
    // before it gets three levels further down, which is also what ends a very deep nesting.
    lib::native_modules_of(patch->modules, patch->composites, 14, native);
    EXPECT_TRUE(native.empty());

    kel_test::TempDir dir;
    ASSERT_TRUE(kelplugin::write_text(dir.path() / "p.json", nested));
    ASSERT_TRUE(kelplugin::write_text(dir.path() / "x.json", "not a patch"));
    EXPECT_TRUE(lib::plays_module(dir.path() / "p.json", "native/Acme/Deep"));
    EXPECT_TRUE(lib::plays_module(dir.path() / "p.json", "faust/Mine"));
    // The file check follows the same rules as the walks above. A file that doesn't parse or
    // doesn't exist plays nothing, so the answer is false and not an error.
    EXPECT_FALSE(lib::plays_module(dir.path() / "p.json", "faust/Comb"));
    EXPECT_FALSE(lib::plays_module(dir.path() / "x.json", "faust/Mine"));
    EXPECT_FALSE(lib::plays_module(dir.path() / "missing.json", "faust/Mine"));
}

} // namespace
