/*
 * Checks the hash taken of a Faust source text and the lookup from a module kind to the hash
 * recorded for it. Before hashing, CR LF pairs become LF and whitespace at the very end of the
 * text is dropped; other differences still change the hash.
 */
#include "rovivev/modules/faust/source_hash.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string_view>

using rovivev::modules::faust::compiled_from;
using rovivev::modules::faust::source_hash;

TEST(FaustSourceHash, Fnv1aOfTheNormalisedText) {
    constexpr std::uint64_t empty = 0xcbf29ce484222325ull;
    EXPECT_EQ(source_hash(""), empty);
    // Unicode spaces and separators are trimmed at the end like ASCII ones, so nothing is left to
    // hash here.
    EXPECT_EQ(source_hash(" \t\r\n\u00a0\u3000\u2029"), empty);
    EXPECT_EQ(source_hash("a"), 0xaf63dc4c8601ec8cull); // the published FNV-1a value
    EXPECT_EQ(source_hash("foobar"), 0x85944171f73967e8ull);
}

TEST(FaustSourceHash, SameAndDifferentTexts) {
    struct Case {
        std::string_view a, b;
        bool same;
    } cases[] = {
        {"a\r\nb  \n\n", "a\nb", true},
        {"a\nb\u00a0\u2003", "a\nb", true},
        {"a\r\r\nb", "a\r\nb", false}, // the first CR stays
        {"a\rb", "a\nb", false},       // a lone CR counts
        {"a\rb", "ab", false},
        {"  a", "a", false},       // leading space counts
        {"a  \nb", "a\nb", false}, // so do spaces at inner line ends
        {"process = _;\r\n", "process = _;", true},
    };
    // Pairs that must differ matter as much as equal ones: they fail if normalising starts to
    // remove too much.
    for (const Case& c : cases)
        EXPECT_EQ(source_hash(c.a) == source_hash(c.b), c.same)
            << '"' << c.a << "\" vs \"" << c.b << '"';
}

TEST(FaustSourceHash, CompiledInKinds) {
    // Kinds match exactly, by case, prefix and trailing space, and an unknown one gives nullopt.
    // The hashes are pinned, so a new recorded value must be entered here too.
    struct Case {
        std::string_view kind;
        std::optional<std::uint64_t> hash;
    } cases[] = {
        {"faust/MoogLP", 0xeea2748784f78c46ull},
        {"faust/Comb", 0x5250916ed3b6d443ull},
        {"faust/Notch", 0xf67d5354ad1e1634ull},
        {"faust/comb", std::nullopt},
        {"faust/Comb ", std::nullopt},
        {"Comb", std::nullopt},
        {"faust/EQ", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(compiled_from(c.kind), c.hash) << c.kind;
}
