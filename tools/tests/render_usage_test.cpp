// The render tool explains itself: --help and -h print the usage, an unknown
// argument is named and points to --help.

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace {

struct ToolRun {
    int status = -1;
    std::string out, err;
};

std::string read_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

ToolRun run_tool(const std::string& args) {
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() /
        ("kel_render_usage_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()));
    std::filesystem::create_directories(dir);
    const std::string command = std::string(KEL_RENDER_TOOL) + " " + args + " >\"" +
                                (dir / "out").string() + "\" 2>\"" + (dir / "err").string() + "\"";
    ToolRun r;
    const int raw = std::system(command.c_str());
    r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    r.out = read_file(dir / "out");
    r.err = read_file(dir / "err");
    std::filesystem::remove_all(dir);
    return r;
}

TEST(RenderUsage, HelpPrintsTheUsage) {
    for (const char* flag : {"--help", "-h", "patch.json -o x.wav --help"}) {
        const ToolRun r = run_tool(flag);
        EXPECT_EQ(r.status, 0) << flag;
        EXPECT_EQ(r.out.rfind("usage: kel_render", 0), 0u) << flag;
        for (const char* part : {"--rate", "--block", "--seconds", "--script", "--midi",
                                 "<t> on <key", "dial <macro", "Example:"})
            EXPECT_NE(r.out.find(part), std::string::npos) << flag << " lacks " << part;
        EXPECT_TRUE(r.err.empty()) << flag << ": " << r.err;
    }
}

TEST(RenderUsage, RefusedArgumentsAreNamed) {
    struct Case {
        const char* args;
        const char* says;
    };
    for (const Case& c :
         {Case{"--loud -o x.wav", "unknown argument '--loud'"},
          Case{"a.json b.json -o x.wav", "unknown argument 'b.json'"},
          Case{"a.json", "no output file"}, Case{"-o x.wav --rate", "'--rate' needs a value"}}) {
        const ToolRun r = run_tool(c.args);
        EXPECT_EQ(r.status, 2) << c.args;
        EXPECT_NE(r.err.find(c.says), std::string::npos) << c.args << ": " << r.err;
        EXPECT_NE(r.err.find("--help"), std::string::npos) << c.args << ": " << r.err;
        EXPECT_TRUE(r.out.empty()) << c.args;
    }
}

} // namespace
