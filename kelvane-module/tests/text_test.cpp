#include "kelvane_module/text.hpp"

#include <gtest/gtest.h>

#include <string>

namespace kelvane_module {
namespace {

TEST(LossyUtf8, ReplacesEachInvalidSequenceOnce) {
    const struct {
        std::string in;
        std::string out;
    } cases[] = {
        {"plain", "plain"},
        {"\xC3\xA9t\xC3\xA9", "\xC3\xA9t\xC3\xA9"},
        {"a\xFF"
         "b",
         "a\xEF\xBF\xBD"
         "b"},
        // A cut-off three-byte sequence is one invalid sequence.
        {"\xE2\x82z", "\xEF\xBF\xBDz"},
        // Overlong forms and surrogates are invalid byte by byte.
        {"\xC0\xAF", "\xEF\xBF\xBD\xEF\xBF\xBD"},
        {"\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
        {"\xF4\x90\x80\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
        {"\xF0\x9F\x8E\xB9", "\xF0\x9F\x8E\xB9"},
        {"\xF0\x9F\x8E", "\xEF\xBF\xBD"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(lossy_utf8(c.in), c.out) << c.in;
}

TEST(FromCText, StopsAtTheFirstNulAndReadsNullAsEmpty) {
    EXPECT_EQ(from_c_text(nullptr), "");
    EXPECT_EQ(from_c_text("ab\0cd"), "ab");
    EXPECT_EQ(from_c_text("a\xFF"), "a\xEF\xBF\xBD");
}

TEST(TrimWhiteSpace, RemovesUnicodeWhiteSpaceAtBothEnds) {
    const struct {
        std::string in;
        std::string out;
    } cases[] = {
        {" Kelvane ", "Kelvane"},
        {"\t\n\r\v\f Kel vane", "Kel vane"},
        {"\xC2\xA0Kelvane\xE3\x80\x80", "Kelvane"},     // no-break space, ideographic space
        {"\xE2\x80\x80x\xE2\x80\x8A\xE2\x80\xA9", "x"}, // en quad, hair space, paragraph separator
        {"\xC2\x85", ""},                               // next line
        {"   ", ""},
        {"", ""},
        // A zero-width space is no white space; broken bytes stop trimming.
        {"\xE2\x80\x8Bx", "\xE2\x80\x8Bx"},
        {"x \x80", "x \x80"},
        {"\xC3\xA9 ", "\xC3\xA9"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(trim_white_space(c.in), c.out) << c.in;
}

TEST(WithoutNuls, DropsEveryNul) {
    EXPECT_EQ(without_nuls(std::string("\0a\0\0b\0", 6)), "ab");
}

} // namespace
} // namespace kelvane_module
