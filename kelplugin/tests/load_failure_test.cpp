// A patch file that doesn't load is said in the user's words: what is wrong
// with the file, never the readers' names for their refusals.
#include "kelplugin/load_failure.hpp"

#include "kelplugin/factory.hpp"
#include "kelplugin/patch_files.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace kelplugin {
namespace {

using rovivev::patch::LoadError;

// The readers' own terms, none of which a musician should read.
void expect_plain(const std::string& said) {
    // The search is case-sensitive, so "p.json" passes while "Json" fails. The backtick catches
    // names copied over in the reader's own quoting, and the parenthesis counts only with a quote
    // right after it, so "(.prf2)" is allowed.
    for (const char* inside : {"Json", "BadFile", "UnknownModule", "EOF", "`", "(\"", "utf-8"})
        EXPECT_EQ(said.find(inside), std::string::npos) << said;
}

// Gives the sentence parse() returns for content held in memory; the path only supplies the name.
// If the content parses after all, the failure is recorded and the empty string returned, which
// then matches no expected sentence.
std::string refusal(const std::string& path, const std::string& content) {
    PatchFile file;
    file.path = path;
    file.bytes.assign(content.begin(), content.end());
    auto parsed = parse(file);
    EXPECT_FALSE(parsed) << path;
    return parsed ? std::string() : parsed.error();
}

// A text file named .json, and a JSON patch cut short in its middle, as the
// readers meet them.
TEST(LoadFailure, ATextFileAndACutShortPatchAreSaidAsSuch) {
    // Only the file's name is said, without its folders.
    EXPECT_EQ(refusal("/home/me/notes.json", "Shopping: eggs, flour\n"),
              "notes.json isn't a patch file");

    const std::string whole(factory_patches()[0].text);
    const std::string cut = whole.substr(0, whole.size() / 2);
    const auto lines = 1 + std::count(cut.begin(), cut.end(), '\n');
    // Needs a factory patch spread over several lines; with a one-line text the line number would
    // prove little.
    ASSERT_GT(lines, 3);
    EXPECT_EQ(refusal("/home/me/Lead.json", cut), "Lead.json ends early at line " +
                                                      std::to_string(lines) +
                                                      ": the rest of the patch is missing");
}

// Each kind of refusal of the JSON reader, met in a file.
TEST(LoadFailure, EachRefusalOfAJsonPatchIsASentenceAboutTheFile) {
    struct Case {
        std::string content;
        std::string said;
    };
    // Columns count from 1 and bytes from 0. In the second case the stray x is the 31st character;
    // in the "\xff" case eleven bytes, 0 to 10, come before the bad one, so it is byte 11. A
    // repeated key or unknown word is placed at its closing quote, hence column 25 for the second
    // "modules". In the nesting case ten characters precede the brackets, so column 137 is the
    // 127th bracket, the 128th open level with the outer brace.
    const Case cases[] = {
        {"{}", "p.json lacks \"modules\", which a patch needs, at line 1 column 2"},
        {"{\"modules\": [], \"cables\": []} x",
         "p.json goes on after the patch's end, at line 1 column 31"},
        {"{\"modules\": [], \"modules\": []}",
         "p.json gives \"modules\" twice, at line 1 column 25"},
        {"{\"modules\": 5, \"cables\": []}",
         "p.json holds a value that doesn't belong there, at line 1 column 13"},
        {"{\"modules\": [], \"cables\": [],\n \"voice_mode\": \"solo\"}",
         "p.json holds \"solo\", which this program doesn't know, at line 2 column 21"},
        {"{\"modules\": [] \"cables\": []}",
         "p.json has a mistake in its text, at line 1 column 16"},
        {"{\"extra\": " + std::string(200, '[') + std::string(200, ']') + "}",
         "p.json is nested too deeply to be a patch, at line 1 column 137"},
        {"{\"name\": \"x\xff\"}", "p.json isn't a patch file: byte 11 isn't text"},
        {"{\"name\": \"\xe2\x82", "p.json isn't a patch file: byte 10 isn't text"},
        {"  {", "p.json ends early at line 1: the rest of the patch is missing"},
    };
    // These go through parse(), so they also hold the JSON reader's real messages to the wording
    // that load_failure() recognises.
    for (const Case& c : cases) {
        const std::string said = refusal("p.json", c.content);
        EXPECT_EQ(said, c.said) << c.content;
        expect_plain(said);
    }
}

// Each refusal the .pch2 reader gives, and the ones the JSON reader's members
// may give, said of the file.
TEST(LoadFailure, EachRefusalOfTheReadersIsSaid) {
    struct Case {
        LoadError error;
        std::string said;
    };
    // The errors are written by hand, so no damaged file is needed for each. The kind alone
    // doesn't settle the sentence: BadFile leads to several, chosen by the reader's text. Details
    // of no use to a musician are dropped, such as the section number 0x4a, the column of an early
    // end, or the expected `speed`; the place of a mistake stays. For UnknownModule the text is
    // the module's name and is repeated as it is.
    const Case cases[] = {
        {{LoadError::Kind::BadFile, "no header terminator"}, "f isn't a patch file"},
        {{LoadError::Kind::BadFile, "not a .pch2 patch file"}, "f isn't a patch file"},
        {{LoadError::Kind::BadFile, "truncated header"}, "f ends early: its header is cut short"},
        {{LoadError::Kind::BadFile, "performance files (.prf2) are not supported"},
         "f is a performance (.prf2), not a patch; performances don't load"},
        {{LoadError::Kind::BadFile, "section 0x4a truncated"},
         "f ends early: the rest of the patch is missing"},
        {{LoadError::Kind::BadFile, "section ends inside a field"},
         "f is damaged: a part of the patch is shorter than it says"},
        {{LoadError::Kind::BadFile, "params for unknown module 3 in area 1"},
         "f is damaged: it holds settings for a module it doesn't have"},
        {{LoadError::Kind::BadFile, "morph group 5 out of range"},
         "f is damaged: it assigns a knob to a morph that doesn't exist"},
        {{LoadError::Kind::Json, "EOF while parsing a string at line 150 column 6"},
         "f ends early at line 150: the rest of the patch is missing"},
        {{LoadError::Kind::Json, "unknown field `sped`, expected `speed` at line 9 column 14"},
         "f holds \"sped\", which isn't part of a patch, at line 9 column 14"},
        {{LoadError::Kind::Json, "invalid length 2, expected a pair at line 3 column 1"},
         "f holds a value that doesn't belong there, at line 3 column 1"},
        {{LoadError::Kind::Json, "text too large"}, "f is too large to be a patch"},
        {{LoadError::Kind::UnknownModule, "Wobbler"},
         "f uses a module this program doesn't have: Wobbler"},
    };
    for (const Case& c : cases) {
        // Called directly with "f" as the file's name, so the reader's texts above must be kept
        // the same as those the readers produce.
        const std::string said = load_failure(c.error, "f");
        EXPECT_EQ(said, c.said) << c.error.debug();
        expect_plain(said);
    }
}

} // namespace
} // namespace kelplugin
