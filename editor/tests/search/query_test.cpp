/*
 * Tests the search query, which splits a text into lower-case words, looks for them in the fields
 * of a row and ranks a name by where the first word sits in it.
 */
#include "kelplugin/editor/search/query.hpp"

#include <gtest/gtest.h>

using kelplugin::editor::search::Query;

TEST(Query, SplitsAtUnicodeWhiteSpaceAndLowerCases) {
    EXPECT_EQ(Query("  Bass   LEAD ").words, (std::vector<std::string>{"bass", "lead"}));
    EXPECT_TRUE(Query("").empty());
    EXPECT_TRUE(Query(" \t\n\u3000\u00a0").empty());
    EXPECT_EQ(Query("a\u2003b\u0085c").words, (std::vector<std::string>{"a", "b", "c"}));
    // Full mapping: a capital I with a dot becomes i and a combining dot.
    EXPECT_EQ(Query("\u0130X").words, (std::vector<std::string>{"i\u0307x"}));
    EXPECT_EQ(Query("pad pad").words.size(), 2u);
}

TEST(Query, MatchesEveryWordInSomeField) {
    // The words of a query may be found in different fields, and in the middle of a word: "bass
    // lead" takes one from each of two fields. A query without words matches.
    const std::initializer_list<std::string_view> row = {"Acid Bass", "", "Lead", "", "modern"};
    struct Case {
        const char* text;
        bool found;
    } cases[] = {{"bass", true}, {"bass lead", true}, {"bass pad", false}, {"ass", true},
                 {"", true},     {"MODERN", true},    {"d b", true}};
    for (const Case& c : cases)
        EXPECT_EQ(Query(c.text).matches(row), c.found) << c.text;
    EXPECT_TRUE(Query("étude").matches({"ÉTUDE"}));
    // The ß lower-cases to itself and isn't folded to ss.
    EXPECT_FALSE(Query("straße").matches({"STRASSE"}));
}

// The rank is 0 when the name starts with the word, 1 when a later part of it does, and 2
// otherwise. Dash, underscore and © divide a name into parts, while ª and ² don't. "id-a" spans
// two parts, hence 2.
TEST(Query, RanksByTheFirstWord) {
    struct Case {
        const char* query;
        const char* name;
        int rank;
    } cases[] = {
        {"ri", "Ring Bells", 0},     {"bel", "Ring Bells", 1},       {"ell", "Ring Bells", 2},
        {"acid", "seq-acid_mk2", 1}, {"mk2", "seq-acid_mk2", 1},     {"seq", "seq-acid_mk2", 0},
        {"seq-a", "seq-acid", 0},    {"id-a", "seq-id-acid", 2},     {"", "anything", 2},
        {"bel lead", "x bells", 1},  {"b", "a\u00a9b", 1},           {"b", "a\u00aab", 2},
        {"2", "x\u00b22", 2},        {"ringbells", "Ring Bells", 2},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Query(c.query).rank(c.name), c.rank) << c.query << " / " << c.name;
}
