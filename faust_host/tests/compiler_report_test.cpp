/*
 * Hands compiler_report descriptions written by hand and checks the files and the number of
 * soundfiles it reads from them. Most come from described, which puts a library list and interface
 * items into a fixed frame, so a test varies only the part it is about. A missing list is a report
 * without files, while a list that can't be read gives no report.
 */
#include "faust_host/compiler_report.hpp"

#include <gtest/gtest.h>

namespace {

using faust_host::compiler_report;

// The head of the description libfaust 2.54 writes, with the given list.
std::string described(std::string_view list, std::string_view ui = "") {
    // Both arguments go in as they are, so the caller writes the quotes and commas. The
    // include_pathnames after the list are quoted paths too, and must not be reported as files.
    return "{\n\t\"name\": \"t\",\n\t\"filename\": \"t\",\n\t\"version\": \"2.54.9\",\n"
           "\t\"library_list\": [" +
           std::string(list) +
           "],\n\t\"include_pathnames\": [\"/usr/share/faust\",\".\"],\n\t\"inputs\": 0,\n"
           "\t\"ui\": [ \n\t\t{\n\t\t\t\"type\": \"vgroup\",\n\t\t\t\"label\": \"t\",\n"
           "\t\t\t\"items\": [ " +
           std::string(ui) + " ]\n\t\t}\n\t]\n}";
}

TEST(CompilerReport, ListsTheFilesAsWritten) {
    auto r = compiler_report(described("\"/usr/share/faust/stdfaust.lib\",\"/m/voice.dsp\""));
    ASSERT_TRUE(r);
    EXPECT_EQ(r->files,
              (std::vector<std::string>{"/usr/share/faust/stdfaust.lib", "/m/voice.dsp"}));
    EXPECT_EQ(r->soundfiles, 0u);

    r = compiler_report(described(""));
    ASSERT_TRUE(r);
    EXPECT_TRUE(r->files.empty());

    // The compiler doesn't escape a quote or a backslash in a path.
    r = compiler_report(described("\"/tmp/q\"d\\x/mine.lib\""));
    // The quote inside the path is followed by a letter, not by a comma or the closing bracket,
    // and stays part of the path.
    ASSERT_TRUE(r);
    EXPECT_EQ(r->files, std::vector<std::string>{"/tmp/q\"d\\x/mine.lib"});
}

TEST(CompilerReport, CountsSoundfiles) {
    const std::string sound =
        "\n\t\t\t\t{\n\t\t\t\t\t\"type\": \"soundfile\",\n"
        "\t\t\t\t\t\"label\": \"s\",\n\t\t\t\t\t\"url\": \"{'a.wav'}\"\n\t\t\t\t}";
    // Its label is the word that marks a soundfile's type. The word appears three times in the mix
    // below, yet only the two types count.
    const std::string slider = "\n\t\t\t\t{\n\t\t\t\t\t\"type\": \"hslider\",\n"
                               "\t\t\t\t\t\"label\": \"soundfile\"\n\t\t\t\t}";
    auto r = compiler_report(described("", sound + "," + slider + "," + sound));
    ASSERT_TRUE(r);
    EXPECT_EQ(r->soundfiles, 2u);
    r = compiler_report(described("", slider));
    ASSERT_TRUE(r);
    EXPECT_EQ(r->soundfiles, 0u);
}

TEST(CompilerReport, AListThatCantBeReadIsNoReport) {
    // A program that reads no file has no list.
    auto r = compiler_report("{\n\t\"name\": \"t\"\n}");
    ASSERT_TRUE(r);
    EXPECT_TRUE(r->files.empty());
    EXPECT_FALSE(compiler_report(""));
    EXPECT_FALSE(compiler_report("library_list"));
    // Refused in turn: a list broken over two lines, a path without quotes, and a quote that opens
    // and never closes.
    EXPECT_FALSE(compiler_report("{\n\t\"library_list\": [\"/a.lib\",\n\"/b.lib\"]\n}"));
    EXPECT_FALSE(compiler_report("{\n\t\"library_list\": [/a.lib]\n}"));
    EXPECT_FALSE(compiler_report("{\n\t\"library_list\": [\"]\n}"));
}

} // namespace
