#include "faust_host/source_checks.hpp"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(SourceChecks, ImportsReadAsTokens) {
    struct Case {
        std::string source;
        bool confined;
    };
    const Case cases[] = {
        // Words inside strings and comments are not calls.
        {"declare description \"Zita reverb from the Faust library (reverbs.lib), mono in\";\n"
         "process = _;",
         true},
        {"process = hslider(\"library (dB)\", 0, -60, 0, 1);", true},
        {"process = hslider(\"import(\\\"/etc/x.lib\\\")\", 0, 0, 1, 0.1);", true},
        {"// import(\"/etc/x.lib\")\nprocess = _;", true},
        {"/* library(\"../x.lib\") */ process = _;", true},
        {"process = _; // component(\"http://example.org/x.dsp\")", true},
        // Plain names of the modules folder and the Faust libraries.
        {"import(\"stdfaust.lib\");\nprocess = os.osc(440);", true},
        {"m = library(\"mine.lib\");\nprocess = m.twice;", true},
        {"process = component(\"sub/voice.dsp\");", true},
        {"import (\"stdfaust.lib\"); process = _;", true},
        // Real calls out of the folders are refused.
        {"import(\"/etc/x.lib\");\nprocess = _;", false},
        {"m = library(\"../x.lib\");\nprocess = _;", false},
        {"process = component(\"http://example.org/x.dsp\");", false},
        {"import(\"~/x.lib\");", false},
        {"import(\"a\\\\b.lib\");", false},
        {"import(\"a/../../x.lib\");", false},
        {"import(\"\");", false},
        {"import /* a comment */ (\"/etc/x.lib\");", false},
        {"import(// a comment\n\"/etc/x.lib\");", false},
        {"import(name);", false},
        {"import(\"/etc/x.lib", false},
        // The compiler's strings have no escapes: this string ends before the call.
        {"declare name \"a\\\"; import(\"/etc/x.lib\");", false},
        // A comment opener inside a string opens nothing.
        {"declare name \"/*\"; import(\"/etc/x.lib\"); declare x \"*/\";", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(faust_host::imports_confined(c.source), c.confined) << c.source;
}

TEST(SourceChecks, SoundfilesReadAsTokens) {
    struct Case {
        std::string source;
        std::size_t calls;
    };
    const Case cases[] = {
        {"process = 0, 0 : soundfile(\"s\", 1) : !, !, _;", 1},
        {"process = soundfile (\"s\", 1), soundfile(\"t\", 2);", 2},
        {"// soundfile(\"not this one\", 1)\nprocess = _;", 0},
        {"process = hslider(\"soundfile (gain)\", 0, 0, 1, 0.1);", 0},
        {"/* soundfile(\"s\", 1) */ process = _;", 0},
        {"my_soundfile(x) = x; process = my_soundfile(1);", 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(faust_host::soundfile_calls(c.source), c.calls) << c.source;
}

} // namespace
