// The render tool explains itself: --help and -h print the usage, an unknown
// argument is named and points to --help.

#include "tool_run.hpp"

#include <gtest/gtest.h>

namespace {

using kel_test::run_tool;
using kel_test::ToolRun;

TEST(RenderUsage, HelpPrintsTheUsage) {
    // The shell splits the last string into separate arguments: help wins even after a patch and
    // an output file are named.
    for (const char* flag : {"--help", "-h", "patch.json -o x.wav --help"}) {
        const ToolRun r = run_tool(flag);
        EXPECT_EQ(r.status, 0) << flag;
        // Searching backwards from position 0 can match just at the start, so nothing may be
        // printed before the usage.
        EXPECT_EQ(r.out.rfind("usage: kel_render", 0), 0u) << flag;
        for (const char* part : {"--rate", "--block", "--seconds", "--script", "--midi",
                                 "<t> on <key", "dial <macro", "Example:"})
            EXPECT_NE(r.out.find(part), std::string::npos) << flag << " lacks " << part;
        EXPECT_TRUE(r.err.empty()) << flag << ": " << r.err;
    }
}

// Status 2 sets refused arguments apart from the 1 of a render that fails. One patch name is
// accepted, so the second is the unknown argument, and an option at the end of the line lacks its
// value.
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
