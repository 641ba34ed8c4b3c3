/*
 * Checks which name declared_name takes from a script: the first line that begins with a complete
 * declaration decides, even inside a block comment.
 */
#include "faust_host/scanner.hpp"

#include <gtest/gtest.h>

namespace {

TEST(DeclaredName, Lines) {
    // Empty quotes give an empty name, which differs from no name at all; a quote left open on its
    // line is passed over.
    const std::vector<std::pair<std::string, std::optional<std::string>>> cases = {
        {"declare name \"  Chorus \";", "Chorus"},
        {"  declarename\"X\";", "X"},
        {"declare name \"open\ndeclare name \"Later\";", "Later"},
        {"// declare name \"Hidden\";\nprocess = _;", std::nullopt},
        {"/*\ndeclare name \"InComment\";\n*/", "InComment"},
        {"declare name \"A\";\ndeclare name \"B\";", "A"},
        {"declare name \"\";", ""},
        {"declare author \"x\";\r\ndeclare name \"R\";\r\n", "R"},
        {"process = _;", std::nullopt},
        {"declare name Chorus;", std::nullopt},
    };
    for (const auto& [source, name] : cases)
        EXPECT_EQ(faust_host::declared_name(source), name) << source;
}

} // namespace
