/*
 * Checks how a Faust source is examined for the files it would open. files_named reads a text as
 * the compiler's lexer does and lists the names given to import, library and component;
 * check_imports looks these up in a list of folders and follows them from file to file. One table
 * of texts runs through both files_named and the real compiler, so a difference between the two
 * readers shows up. The other tests cover which names, files and nesting are refused, and with
 * which message; those that need libfaust skip without it.
 */
#include "faust_fixture.hpp"
#include "temp_folder.hpp"

#include "faust_host/source_checks.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <fstream>
#include <iterator>
#include <string>

namespace {

using faust_host::files_named;
using faust_host::Search;
using faust_host::testing::TempFolder;
namespace fs = std::filesystem;

// Sources that name probe.lib in some way, and whether the compiler reads
// that name as code (and so opens the file). Each was tried with the
// compiler; `CompilerReadsTheSame` tries them again with the machine's.
struct Lexing {
    const char* what;
    std::string source;
    // True when files_named has to list probe.lib and the compiler has to complain that it can't
    // open it.
    bool opens;
};

// Most entries put a quote, a comment opener or a tag ahead of the import, so that a reader in the
// wrong state loses or invents the name. In "a quote in documentation" the quote inside the block
// is plain text. Taken as the start of a string, it would pair with the first quote of the import,
// leave probe.lib outside any string and still balance, thanks to the quote in the last comment.
// In "no escapes in strings" the string ends right after the backslash.
const Lexing lexing[] = {
    {"plain", "import(\"probe.lib\");\nprocess = _;\n", true},
    {"line comment", "// import(\"probe.lib\");\nprocess = _;\n", false},
    {"block comment", "/* import(\"probe.lib\"); */ process = _;\n", false},
    {"a carriage return ends a line comment", "// x\rimport(\"probe.lib\");\nprocess = _;\n", true},
    {"so does CR LF", "// x\r\nimport(\"probe.lib\");\nprocess = _;\n", true},
    {"a carriage return in a block comment", "/* x\rimport(\"probe.lib\"); */\nprocess = _;\n",
     false},
    {"strings span carriage returns",
     "declare note \"a\rb\";\nimport(\"probe.lib\");\nprocess = _;\n", true},
    {"a carriage return in documentation",
     "<mdoc>\rimport(\"probe.lib\");\r</mdoc>\rprocess = _;\r", false},
    {"comments don't nest", "/* /* */ import(\"probe.lib\");\nprocess = _;\n", true},
    {"// in a string", "declare note \"a // b\";\nimport(\"probe.lib\");\nprocess = _;\n", true},
    {"/* in a string",
     "declare note \"/*\";\nimport(\"probe.lib\");\ndeclare other \"*/\";\nprocess = _;\n", true},
    {"no escapes in strings", "declare note \"a\\\";\nimport(\"probe.lib\");\nprocess = _;\n",
     true},
    {"strings span lines", "declare note \"a\nb\";\nimport(\"probe.lib\");\nprocess = _;\n", true},
    {"<mdoc> in a string", "declare note \"<mdoc>\";\nimport(\"probe.lib\");\nprocess = _;\n",
     true},
    {"<mdoc> in a comment", "// <mdoc>\nimport(\"probe.lib\");\nprocess = _;\n", true},
    {"inside documentation", "<mdoc>import(\"probe.lib\");</mdoc>\nprocess = _;\n", false},
    {"a quote in documentation", "<mdoc>\"</mdoc>\nimport(\"probe.lib\");\n// \"\nprocess = _;\n",
     true},
    {"a comment opener in documentation",
     "<mdoc>/*</mdoc>\nimport(\"probe.lib\");\nprocess = _;\n// */\n", true},
    {"an equation is code",
     "<mdoc><equation>process</equation>\"</mdoc>\nimport(\"probe.lib\");\nprocess = _;\n", true},
    {"a diagram is code",
     "<mdoc><diagram>process</diagram>\"</mdoc>\nimport(\"probe.lib\");\nprocess = _;\n", true},
    {"metadata is code",
     "<mdoc><metadata>name</metadata>\"</mdoc>\nimport(\"probe.lib\");\nprocess = _;\n", true},
    {"a notice", "<mdoc><notice/>\"</mdoc>\nimport(\"probe.lib\");\nprocess = _;\n", true},
    {"a listing takes quotes",
     "<mdoc><listing mdoctags=\"false\" /> \" </mdoc>\nimport(\"probe.lib\");\nprocess = _;\n",
     true},
    {"a listing takes comment openers",
     "<mdoc><listing //> </mdoc>\nimport(\"probe.lib\");\nprocess = _;\n", true},
    {"<< before mdoc is a shift",
     "mdoc = 1;\nx = 1 <<mdoc> 0;\nimport(\"probe.lib\");\n// </mdoc>\nprocess = _;\n", true},
    {"the second of two blocks",
     "process = _;\n<mdoc><equation>process</equation></mdoc>\n<mdoc>import(\"probe.lib\");"
     "</mdoc>\n",
     false},
};

// Uses EXPECT because ASSERT can't return from a function with a result. A text that is refused
// outright is recorded as a failure and counts as not naming the file.
bool names_probe(const std::string& source) {
    auto names = files_named(source);
    EXPECT_TRUE(names) << names.error();
    return names && std::find(names->begin(), names->end(), "probe.lib") != names->end();
}

TEST(SourceChecks, ReadsAsTheCompilersLexer) {
    for (const Lexing& c : lexing)
        EXPECT_EQ(names_probe(c.source), c.opens) << c.what;
}

TEST(SourceChecks, CompilerReadsTheSame) {
    const auto& faust = faust_host::testing::real_faust();
    if (!faust)
        GTEST_SKIP() << "no libfaust here";
    // The one import folder handed over is empty, so the compiler can't find probe.lib there.
    TempFolder empty;
    const std::string folder = empty.path().string();
    const char* argv[] = {"-I", folder.c_str()};
    for (const Lexing& c : lexing) {
        // Straight to the compiler: probe.lib exists nowhere, so reading the
        // name as code fails to open it.
        std::array<char, 4096> error{};
        // The compiler is called here without the host's own wrapper, so the library's lock has to
        // be taken by hand. It covers both creating and deleting the factory and is let go at the
        // end of the round.
        std::lock_guard lock(faust_host::libfaust::LOCK);
        // The 2 is the number of entries in argv and has to change with them. The call is given no
        // size for the message buffer; 4096 characters is what Faust's C interface expects.
        auto* factory =
            faust->fn().create_factory("Probe", c.source.c_str(), 2, argv, error.data());
        // A factory comes back only when the program compiled; on an error the pointer is null and
        // the message holds the reason.
        if (factory)
            faust->fn().delete_factory(factory);
        const std::string said(error.data());
        // Looks for this one message instead of plain success, because a text may fail to compile
        // for reasons that say nothing about the import.
        EXPECT_EQ(said.find("unable to open file probe.lib") != std::string::npos, c.opens)
            << c.what << ": " << said;
    }
}

TEST(SourceChecks, NamesMustBePlainFilesGivenAsStrings) {
    // A case either lists the exact names in order of appearance or is refused; refused defaults
    // to false, so accepted cases leave it out.
    struct Case {
        std::string source;
        std::vector<std::string> names; // empty with `refused`
        bool refused = false;
    };
    // The words import, library and component count only as whole words outside strings: "library
    // (dB)" in a label and my_import name no file, while a comment between the word and its
    // bracket changes nothing. Refused are absolute paths, a way up, even from inside a subfolder,
    // addresses, a tilde, backslashes, an empty name, and an argument that isn't a string, since
    // its value can't be read off the text.
    const Case cases[] = {
        {"declare description \"Zita reverb (reverbs.lib), mono in\";\nprocess = _;", {}},
        {"process = hslider(\"library (dB)\", 0, -60, 0, 1);", {}},
        {"import(\"stdfaust.lib\");\nprocess = os.osc(440);", {"stdfaust.lib"}},
        {"m = library(\"mine.lib\");\nprocess = component(\"sub/voice.dsp\") : m.twice;",
         {"mine.lib", "sub/voice.dsp"}},
        {"import /* a comment */ (\"stdfaust.lib\"); process = _;", {"stdfaust.lib"}},
        {"my_import(x) = x; _import = 1; process = my_import(_import);", {}},
        {"import(\"/etc/x.lib\");\nprocess = _;", {}, true},
        {"m = library(\"../x.lib\");\nprocess = _;", {}, true},
        {"import(\"a/../../x.lib\");", {}, true},
        {"process = component(\"http://example.org/x.dsp\");", {}, true},
        {"import(\"~/x.lib\");", {}, true},
        {"import(\"a\\\\b.lib\");", {}, true},
        {"import(\"\");", {}, true},
        {"import(// a comment\n\"/etc/x.lib\");", {}, true},
        {"import(name);", {}, true},
        {"import(\"/etc/x.lib", {}, true},
        // A quote with no partner is a stray character: reading goes on.
        {"x = \"\nimport(name);", {}, true},
        {"declare name \"a\\\"; import(\"/etc/x.lib\");", {}, true},
        {"<mdoc>\"</mdoc>\nimport(\"/any/absolute/path.lib\");\n// \"\n", {}, true},
        // A number ends where its digits do.
        {"x = 2import(\"/etc/x.lib\");", {}, true},
    };
    for (const Case& c : cases) {
        auto names = files_named(c.source);
        if (c.refused) {
            ASSERT_FALSE(names) << c.source;
            // Whatever the reason for refusing the name, the message is the same.
            EXPECT_EQ(names.error(), faust_host::outside_folders) << c.source;
        } else {
            ASSERT_TRUE(names) << c.source << ": " << names.error();
            EXPECT_EQ(*names, c.names) << c.source;
        }
    }
}

TEST(SourceChecks, DocumentationLeftOpenIsRefused) {
    // The compiler never finishes reading these.
    for (const char* source : {
             "process = _;\n<mdoc>\n",
             "<mdoc>\"\nimport(\"probe.lib\");\nprocess = _;\n",
             "process = _;\n<mdoc></mdoc>\n<mdoc>",
             "process = _;\n<mdoc><equation>process</equation>",
             "process = _;\n<mdoc><listing />",
             "process = _;\n<mdoc><listing",
             "process = _;\n</diagram>",
             "declare name \"Spin\";\nprocess = _;\n// x\r<mdoc>\n",
         }) {
        auto names = files_named(source);
        ASSERT_FALSE(names) << source;
        EXPECT_EQ(names.error(), faust_host::open_documentation) << source;
    }
    // These two are unfinished as well, but they end in code, which <equation> has switched to,
    // and in a comment. They aren't documentation left open, so they pass this check.
    EXPECT_TRUE(files_named("process = _;\n<mdoc><equation>process"));
    EXPECT_TRUE(files_named("process = _; /* to the end"));
}

// A modules folder, the Faust libraries and the current folder as three
// folders of one temporary tree.
struct Tree {
    // Has to come first: members are initialised in the order they are declared, and the paths
    // below are built from it.
    TempFolder t;
    fs::path modules = t.path() / "modules";
    fs::path faust = t.path() / "faust";
    fs::path here = t.path() / "here";
    // The first list gives the folders in the order they are searched; the second gives those a
    // file may be in. The current folder is in the first only, so a file found there is refused.
    Search search{{here, modules, faust}, {modules, faust}};

    Tree() {
        for (const fs::path& p : {modules, faust, here})
            fs::create_directories(p);
    }
};

TEST(SourceChecks, ImportsAreFollowedAsTheCompilerFindsThem) {
    Tree tree;
    tree.t.write("modules/mine.lib", "import(\"shared.lib\");\nm = library(\"sub/deep.lib\");\n");
    // mine.lib and deep.lib import each other, so following the names ends only because a file
    // already reached isn't read again.
    tree.t.write("modules/sub/deep.lib", "twice = *(2);\nimport(\"mine.lib\"); // a loop\n");
    // absent.lib is in none of the folders. That is no error here: there is nothing to read, and
    // it is missing from the result.
    tree.t.write("faust/shared.lib", "import(\"absent.lib\");\n");
    auto reached = faust_host::check_imports("import(\"mine.lib\");\nprocess = _;", tree.search);
    ASSERT_TRUE(reached) << reached.error();
    // The files come in the order they are reached, and mine.lib appears once in spite of the
    // loop.
    EXPECT_EQ(*reached, (std::vector<fs::path>{tree.modules / "mine.lib", tree.faust / "shared.lib",
                                               tree.modules / "sub/deep.lib"}));

    // The first folder that holds the name is the one read.
    tree.t.write("modules/shared.lib", "");
    reached = faust_host::check_imports("import(\"shared.lib\");", tree.search);
    ASSERT_TRUE(reached);
    EXPECT_EQ(*reached, std::vector<fs::path>{tree.modules / "shared.lib"});
}

TEST(SourceChecks, ImportsNestNoDeeperThanTheBound) {
    Tree tree;
    // lib1.lib imports lib2.lib, which imports lib3.lib, and so on.
    const auto chain = [&](std::size_t files) {
        for (std::size_t i = 1; i <= files; ++i)
            tree.t.write("modules/lib" + std::to_string(i) + ".lib",
                         i < files ? "import(\"lib" + std::to_string(i + 1) + ".lib\");\n"
                                   : std::string("x = 1;\n"));
        return faust_host::check_imports("import(\"lib1.lib\");", tree.search);
    };
    auto deepest = chain(faust_host::deepest_imports);
    ASSERT_TRUE(deepest) << deepest.error();
    // A chain of exactly the allowed length passes and is followed to its end; one file more is
    // refused.
    EXPECT_EQ(deepest->size(), faust_host::deepest_imports);
    auto deeper = chain(faust_host::deepest_imports + 1);
    ASSERT_FALSE(deeper);
    EXPECT_EQ(deeper.error(), faust_host::too_deep);
    // The message spells out the bound, so the two have to be changed together.
    EXPECT_NE(faust_host::too_deep.find(std::to_string(faust_host::deepest_imports)),
              std::string_view::npos);
}

TEST(SourceChecks, OnlyRegularFilesInsideTheFoldersAreReached) {
    Tree tree;
    TempFolder outside;
    const fs::path secret = outside.write("secret.lib", "x = 1;");
    // Opening a pipe for reading waits until someone writes to it, so the kind of file has to be
    // checked before it is opened; otherwise this test would hang.
    ASSERT_EQ(::mkfifo((tree.modules / "pipe.lib").c_str(), 0600), 0);
    fs::create_directories(tree.modules / "folder.lib");
    // Reading this device never comes to an end. The link is followed to what it points at, which
    // isn't a regular file.
    fs::create_symlink("/dev/zero", tree.modules / "zero.lib");
    // Leads to a regular file, but its real place is outside the folders, and that place is what
    // counts.
    fs::create_symlink(secret, tree.modules / "linked.lib");
    tree.t.write("here/cwd.lib", "x = 1;");
    // A permitted file of the same name doesn't help: the one in the current folder is found
    // first, so the import is refused.
    tree.t.write("modules/cwd.lib", "x = 1;");
    // A problem inside an imported file is reported with that file's name in front, so the message
    // for this one names both files. A problem in the source itself has no such prefix.
    tree.t.write("modules/imports_pipe.lib", "import(\"pipe.lib\");");
    tree.t.write("modules/open.lib", "<mdoc>");
    tree.t.write("modules/absolute.lib", "import(\"/etc/hostname\");");

    const std::string outside_folders(faust_host::outside_folders);
    struct Case {
        std::string source;
        std::string problem;
    };
    const Case cases[] = {
        {"import(\"pipe.lib\");", "pipe.lib isn't a regular file"},
        {"import(\"folder.lib\");", "folder.lib isn't a regular file"},
        {"import(\"zero.lib\");", "zero.lib isn't a regular file"},
        {"m = library(\"linked.lib\");", outside_folders},
        // The compiler tries the current folder before any other.
        {"import(\"cwd.lib\");", outside_folders},
        {"import(\"imports_pipe.lib\");", "imports_pipe.lib: pipe.lib isn't a regular file"},
        {"import(\"open.lib\");", "open.lib: a <mdoc> block has no </mdoc>"},
        {"import(\"absolute.lib\");", "absolute.lib: " + outside_folders},
    };
    for (const Case& c : cases) {
        auto reached = faust_host::check_imports(c.source, tree.search);
        ASSERT_FALSE(reached) << c.source;
        EXPECT_EQ(reached.error(), c.problem) << c.source;
    }
}

TEST(SourceChecks, TheFaustLibrariesPass) {
    const auto& faust = faust_host::testing::real_faust();
    if (!faust)
        GTEST_SKIP() << "no libfaust here";
    // Stays empty, so whatever is reached comes from the Faust libraries.
    TempFolder modules;
    const Search search = Search::for_compile(modules.path(), faust->include());
    auto reached = faust_host::check_imports("import(\"stdfaust.lib\");\nprocess = _;", search);
    ASSERT_TRUE(reached) << reached.error();
    // stdfaust.lib is little more than a list of other libraries, so a short result would mean
    // that its names weren't followed.
    EXPECT_GT(reached->size(), 10u);
    // The examples that come with the libraries read as they do, apart from
    // those that name files by a way up, out of the folder they would be in.
    std::error_code ec;
    // With an error code in place of exceptions, an installation without an examples folder gives
    // the end iterator, and the loop doesn't run.
    for (fs::recursive_directory_iterator it(faust->include() / "examples", ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        if (it->path().extension() != ".dsp")
            continue;
        std::ifstream in(it->path(), std::ios::binary);
        // Takes in the whole file byte for byte; carriage returns have to survive, since they end
        // line comments.
        const std::string text{std::istreambuf_iterator<char>(in), {}};
        auto checked = faust_host::check_imports(text, search);
        // Tells the two groups apart by the text alone: a string in brackets that starts with a
        // way up must be refused, and for that reason and no other. The remaining examples must
        // pass.
        if (text.find("(\"../") != std::string::npos) {
            ASSERT_FALSE(checked) << it->path();
            EXPECT_EQ(checked.error(), faust_host::outside_folders) << it->path();
        } else {
            EXPECT_TRUE(checked) << it->path() << ": " << checked.error();
        }
    }
}

} // namespace
