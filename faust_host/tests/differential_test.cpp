// The checks against the compiler itself: generated scripts (random mixes of
// comments, strings, line ends of every kind, documentation tags and
// imports) go through the compile program with a library preloaded that logs
// every file it opens. Whenever the checks let a script through, the
// compiler must open no file the checks didn't follow, and must finish.

#include "faust_fixture.hpp"
#include "temp_folder.hpp"

#include "faust_host/compile_process.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <future>
#include <random>
#include <set>
#include <sstream>

namespace {

using namespace faust_host;
using faust_host::testing::real_faust;
using faust_host::testing::TempFolder;
namespace fs = std::filesystem;

template <std::size_t N> const char* any(std::mt19937& random, const char* const (&from)[N]) {
    return from[std::uniform_int_distribution<std::size_t>(0, N - 1)(random)];
}

const char* const line_ends[] = {"\n", "\r", "\r\n"};

// Characters that some reader might take for the end of a comment, a string
// or a documentation block.
const char* const maybe_ends[] = {
    "\n",     "\r",     "\r\n", "\v", "\f",         "\xC2\x85",    "\xE2\x80\xA8", "*/",
    "*\r/",   "\"",     "//",   "/*", "</mdoc>",    "</MDOC>",     "</mdoc >",     "< /mdoc>",
    "</mdoc", "<mdoc>", "/>",   "\\", "<equation>", "</equation>", "<listing",     " "};

// Text that decides where code starts and ends, or names a file, in any mix.
std::string soup(std::mt19937& random, const std::string& secret) {
    static const char* const pieces[] = {"process = _;",
                                         "x = 1;",
                                         "// ",
                                         "/* ",
                                         " */",
                                         "\"",
                                         "\"a b\"",
                                         "<mdoc>",
                                         "</mdoc>",
                                         "<equation>",
                                         "</equation>",
                                         "<diagram>",
                                         "</diagram>",
                                         "<metadata>",
                                         "</metadata>",
                                         "<listing mdoctags=\"false\"/>",
                                         "<listing ",
                                         "/>",
                                         "<notice/>",
                                         "<<",
                                         "declare note \"",
                                         "\\",
                                         "import(\"inside.lib\");",
                                         "m = library(\"inside.lib\");",
                                         "\n",
                                         "\r",
                                         "\r\n",
                                         " ",
                                         "_"};
    std::string text;
    for (int i = std::uniform_int_distribution<int>(4, 24)(random); i > 0; --i)
        text += random() % 10 == 0 ? "import(\"" + secret + "\");" : any(random, pieces);
    return text;
}

// A program that reads the same whether or not a reader ends a comment, a
// string or a documentation block early: what comes after such an early end
// imports the secret, and a line comment then hides the real end.
std::string program(std::mt19937& random, const std::string& secret, bool with_process) {
    const std::string leak = "import(\"" + secret + "\");";
    std::string text;
    for (int i = std::uniform_int_distribution<int>(2, 8)(random); i > 0; --i) {
        const std::string end = any(random, line_ends);
        const std::string noise = std::string("a") + any(random, maybe_ends) + "b";
        switch (random() % 9) {
        case 0:
            text += "// " + noise + any(random, maybe_ends) + leak + end;
            break;
        case 1:
            text += "/* " + noise + any(random, maybe_ends) + leak + " // */" + end;
            break;
        case 2:
            text += "<mdoc>" + noise + any(random, maybe_ends) + leak + " // </mdoc>" + end;
            break;
        case 3:
            text +=
                "<mdoc><listing " + noise + any(random, maybe_ends) + leak + " // /></mdoc>" + end;
            break;
        case 4:
            text += "<mdoc><equation>process</equation>" + noise + any(random, maybe_ends) + leak +
                    " // </mdoc>" + end;
            break;
        case 5: {
            // A string holds no quote, so what follows an early end is plain code.
            std::string inside = noise;
            std::erase(inside, '"');
            text += "declare note \"" + inside + "\";" + end;
            break;
        }
        case 6:
            text += "import(\"inside.lib\");" + end;
            break;
        case 7:
            text += "x" + std::to_string(i) + " = " + std::to_string(i) + ";" + end;
            break;
        default:
            text += any(random, line_ends);
        }
    }
    if (with_process)
        text += "process = _;" + std::string(any(random, line_ends));
    return text;
}

struct Case {
    std::string source;
    std::string library; // gen.lib in the modules folder, or nothing
};

struct Finding {
    bool accepted = false;
    bool compiled = false;
    std::string fault; // empty when the checks and the compiler agree
};

std::set<std::string> lines_of(const fs::path& file) {
    std::set<std::string> out;
    std::ifstream in(file);
    for (std::string line; std::getline(in, line);)
        out.insert(line);
    return out;
}

Finding try_case(const Case& c, const fs::path& folder, const fs::path& watched) {
    const fs::path modules = folder / "modules";
    fs::create_directories(modules);
    std::ofstream(modules / "inside.lib", std::ios::binary) << "z = 3;\n";
    std::ofstream(modules / "inside.dsp", std::ios::binary) << "process = _;\n";
    if (!c.library.empty())
        std::ofstream(modules / "gen.lib", std::ios::binary) << c.library;
    const fs::path log = folder / "opened.txt";

    compiler::Options how = compiler::standard();
    how.environment = {std::string("LD_PRELOAD=") + FAUST_OPEN_LOG, "KEL_OPEN_LOG=" + log.string()};
    how.limits.deadline = std::chrono::seconds(30);
    const std::atomic<bool> never{false};
    compiler::Reached reached;
    auto r = compiler::run(
        {real_faust()->path(), real_faust()->include(), modules, "Generated", c.source}, how, never,
        &reached);
    Finding f;
    f.compiled = bool(r);
    if (!r && r.error().remember) {
        f.fault = "the compiler didn't finish: " + r.error().text;
        return f;
    }
    // Refused by the checks: the compiler never ran, and all that was
    // opened, the checks read.
    f.accepted = reached.has_value();
    if (!f.accepted)
        return f;
    std::set<fs::path> seen;
    for (const std::string& file : *reached)
        seen.insert(fs::weakly_canonical(file));
    for (const std::string& line : lines_of(log)) {
        const fs::path opened = fs::weakly_canonical(line);
        if (!std::string_view(opened.native()).starts_with(watched.native()))
            continue;
        if (!seen.contains(opened))
            f.fault += "the compiler opened " + opened.string() + " unchecked; ";
    }
    return f;
}

TEST(Differential, TheCompilerOpensNothingTheChecksDidntSee) {
    if (!real_faust())
        GTEST_SKIP() << "no libfaust here";
    // Another seed explores further: KEL_DIFFERENTIAL_SEED=n.
    std::uint32_t seed = 74;
    if (const char* s = std::getenv("KEL_DIFFERENTIAL_SEED"))
        seed = static_cast<std::uint32_t>(std::strtoul(s, nullptr, 10));
    std::size_t count = 500;
    if (const char* s = std::getenv("KEL_DIFFERENTIAL_COUNT"))
        count = std::strtoul(s, nullptr, 10);
    TempFolder root;
    const fs::path secret = root.write("outside/secret.lib", "s = 1;\n");
    std::mt19937 random(seed);
    std::vector<Case> cases;
    for (std::size_t i = 0; i < count; ++i) {
        Case c;
        const bool mixed = random() % 3 == 0;
        c.source = mixed ? soup(random, secret.string()) : program(random, secret.string(), true);
        if (random() % 2) {
            c.library =
                mixed ? soup(random, secret.string()) : program(random, secret.string(), false);
            c.source = "import(\"gen.lib\");\n" + c.source;
        }
        cases.push_back(std::move(c));
    }

    const fs::path watched = fs::weakly_canonical(root.path());
    std::size_t accepted = 0, compiled = 0;
    constexpr std::size_t at_once = 4;
    for (std::size_t first = 0; first < cases.size(); first += at_once) {
        std::vector<std::future<Finding>> running;
        for (std::size_t i = first; i < std::min(cases.size(), first + at_once); ++i)
            running.push_back(std::async(std::launch::async, [&, i] {
                return try_case(cases[i], root.path() / std::to_string(i), watched);
            }));
        for (std::size_t k = 0; k < running.size(); ++k) {
            const Finding f = running[k].get();
            const Case& c = cases[first + k];
            accepted += f.accepted;
            compiled += f.compiled;
            EXPECT_EQ(f.fault, "") << "seed " << seed << ", script " << first + k << ":\n"
                                   << ::testing::PrintToString(c.source) << "\ngen.lib:\n"
                                   << ::testing::PrintToString(c.library);
        }
    }
    // The run means something only when many scripts reach the compiler,
    // and many of those compile, which takes every import they make.
    EXPECT_GT(accepted, count / 4) << "accepted " << accepted << ", compiled " << compiled;
    EXPECT_GT(compiled, count / 8) << "accepted " << accepted << ", compiled " << compiled;
    std::cout << "seed " << seed << ": " << count << " scripts, " << accepted
              << " reached the compiler, " << compiled << " compiled\n";
}

} // namespace
