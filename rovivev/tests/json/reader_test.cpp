/*
 * Checks the pull reader by feeding literal JSON through read_document and comparing either the
 * decoded value or the exact error wording. The helpers turn a failed read into a string, so a
 * table row can hold both good and bad outcomes. Syntax cases go through skip, which accepts a
 * value of whatever type, while the typed tests call read_int, read_f32 or read_string on the same
 * Reader interface. Expected strings with a line and column come from describe; those without come
 * from message, so a change of wording or of position shows up separately.
 */
#include "rovivev/json/json.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <string>

using namespace rovivev::json;

namespace {

// Runs `read` over `text` and returns "ok" or the positioned error message.
template <class F> std::string outcome(std::string_view text, F&& read) {
    // The callback has to yield a value for read_document to wrap, so a dummy 0 is returned and
    // only success or failure is looked at.
    auto r = read_document(text, [&](Reader& in) {
        read(in);
        return 0;
    });
    return r ? std::string("ok") : r.error().describe(text);
}

// Skipping one value exercises the grammar without asking for a type. The complaint about text
// left over, as in "{} x", comes from read_document, since skip stops after the first value.
std::string skip_outcome(std::string_view text) {
    return outcome(text, [](Reader& in) { in.skip(); });
}

// nested(2) gives "[[]]". The depth must not be negative, because the cast to size_t would turn it
// into a huge length.
std::string nested(int depth) {
    return std::string(static_cast<std::size_t>(depth), '[') +
           std::string(static_cast<std::size_t>(depth), ']');
}

} // namespace

TEST(JsonReader, SyntaxErrors) {
    struct Case {
        // The pointer becomes a string_view that ends at the first NUL byte, so a row can't
        // contain one.
        const char* text;
        const char* expected;
    } cases[] = {
        {"", "EOF while parsing a value at line 1 column 0"},
        {" \t\r\n ", "EOF while parsing a value at line 2 column 1"},
        {"{} x", "trailing characters at line 1 column 4"},
        {"{}\n\n  ", "ok"},
        {"x", "expected value at line 1 column 1"},
        {"[1,]", "trailing comma at line 1 column 4"},
        {"[1 2]", "expected `,` or `]` at line 1 column 4"},
        {"{\"a\" 1}", "expected `:` at line 1 column 6"},
        {"{\"a\":1,}", "trailing comma at line 1 column 8"},
        {"{1:1}", "key must be a string at line 1 column 2"},
        {"[", "EOF while parsing a list at line 1 column 1"},
        {"{\"a\":1", "EOF while parsing an object at line 1 column 6"},
        {"\"abc", "EOF while parsing a string at line 1 column 4"},
        {"\"a\\x\"", "invalid escape at line 1 column 4"},
        {"\"a\x01\"", "control character (\\u0000-\\u001F) found while parsing a string at line 1 "
                      "column 3"},
        {"\"\xff\"", "invalid unicode code point at line 1 column 2"},
        {"\"\xc3\"", "invalid unicode code point at line 1 column 2"},
        {"\"\\ud800\"", "unexpected end of hex escape at line 1 column 8"},
        {"\"\\udc00\"", "invalid unicode code point at line 1 column 7"},
        {"\"\\ud83d\\ude00\"", "ok"},
        {"01", "invalid number at line 1 column 2"},
        {"-", "EOF while parsing a value at line 1 column 1"},
        {"1.", "EOF while parsing a value at line 1 column 2"},
        {"1.e3", "invalid number at line 1 column 3"},
        {"1e+", "EOF while parsing a value at line 1 column 3"},
        {"nul", "EOF while parsing a value at line 1 column 3"},
        {"nulL", "expected ident at line 1 column 4"},
        {"tru", "EOF while parsing a value at line 1 column 3"},
        {"\xef\xbb\xbf{}", "expected value at line 1 column 1"},
        {"[-0, 1.5e-3, 2E+10, \"\\u00e9\\n\", true, false, null, {}]", "ok"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(skip_outcome(c.text), c.expected) << c.text;
}

// Arrays and objects share the limit: 127 open containers pass, and the 128th opening bracket is
// refused at its own column, before anything inside it is read.
TEST(JsonReader, NestingLimit) {
    EXPECT_EQ(skip_outcome(nested(127)), "ok");
    EXPECT_EQ(skip_outcome(nested(128)), "recursion limit exceeded at line 1 column 128");
    std::string objects;
    for (int i = 0; i < 127; ++i)
        objects += "{\"a\":";
    // The innermost value is a number, which shows that a scalar inside the 127th object doesn't
    // count as a further level.
    objects += "1" + std::string(127, '}');
    EXPECT_EQ(skip_outcome(objects), "ok");
}

// The text handed back is the source as written: inner spaces, the trailing zero of 2.50 and the
// raw \n escape stay, while the whitespace around the element is left out. next_element has to be
// called before each value, and its false answer marks the closing bracket.
TEST(JsonReader, SkipReturnsExactSource) {
    std::string text = "[ {\"a\" : [1, 2.50]} , \"x\\n\" ]";
    Reader in(text);
    in.begin_array();
    ASSERT_TRUE(in.next_element());
    EXPECT_EQ(in.skip(), "{\"a\" : [1, 2.50]}");
    ASSERT_TRUE(in.next_element());
    EXPECT_EQ(in.skip(), "\"x\\n\"");
    EXPECT_FALSE(in.next_element());
}

// Two kinds of failure are kept apart. An integer outside the width is an invalid value, whereas a
// number with a point or exponent is an invalid type even when it is whole and would fit, as 1e2 =
// 100 would. Scalars are reported at their last byte, but arrays and objects at their opening
// bracket.
TEST(JsonReader, IntegersCheckTheirWidth) {
    struct Case {
        const char* text;
        const char* expected;
    } u8_cases[] = {
        {"0", "ok"},
        {"255", "ok"},
        {"256", "invalid value: integer `256`, expected u8 at line 1 column 3"},
        {"-1", "invalid value: integer `-1`, expected u8 at line 1 column 2"},
        {"1.0", "invalid type: floating point `1.0`, expected u8 at line 1 column 3"},
        {"1e2", "invalid type: floating point `1e2`, expected u8 at line 1 column 3"},
        {"null", "invalid type: null, expected u8 at line 1 column 4"},
        {"\"1\"", "invalid type: string \"1\", expected u8 at line 1 column 3"},
        {"true", "invalid type: boolean `true`, expected u8 at line 1 column 4"},
        {"[1]", "invalid type: sequence, expected u8 at line 1 column 1"},
        {"{}", "invalid type: map, expected u8 at line 1 column 1"},
    };
    for (const Case& c : u8_cases)
        EXPECT_EQ(outcome(c.text, [](Reader& in) { in.read_int<std::uint8_t>(); }), c.expected)
            << c.text;

    auto u64 = [](std::string_view t) {
        std::uint64_t v = 0;
        auto r = read_document(t, [&](Reader& in) { return v = in.read_int<std::uint64_t>(); });
        return r ? std::to_string(v) : r.error().message();
    };
    EXPECT_EQ(u64("18446744073709551615"), "18446744073709551615");
    // Integer text beyond 2^64 - 1 is treated as floating point, so the error changes from a range
    // error to a type error. On the negative side the same switch comes just below -2^63, as the
    // last i8 case shows.
    EXPECT_EQ(u64("18446744073709551616"),
              "invalid type: floating point `18446744073709551616`, expected u64");
    EXPECT_EQ(u64("-1"), "invalid value: integer `-1`, expected u64");

    auto i8 = [](std::string_view t) {
        int v = 0;
        auto r = read_document(t, [&](Reader& in) { return v = in.read_int<std::int8_t>(); });
        return r ? std::to_string(v) : r.error().message();
    };
    EXPECT_EQ(i8("-128"), "-128");
    EXPECT_EQ(i8("127"), "127");
    EXPECT_EQ(i8("-129"), "invalid value: integer `-129`, expected i8");
    EXPECT_EQ(i8("128"), "invalid value: integer `128`, expected i8");
    EXPECT_EQ(i8("-9223372036854775809"),
              "invalid type: floating point `-9223372036854775809`, expected i8");
}

// Results are compared as bit patterns, which tells -0.0 from 0.0 and allows no tolerance. Too
// small a number quietly becomes zero, but too large a one is an error: 3.4028235e38 rounds to the
// largest float, while 3.4028236e38 lies past the halfway point above it, about 3.40282357e38.
TEST(JsonReader, FloatsRoundOnceToTheNearestFloat) {
    auto f32 = [](std::string_view t) {
        return read_document(t, [](Reader& in) { return in.read_f32(); });
    };
    struct Case {
        const char* text;
        float value;
    } cases[] = {
        {"0", 0.0f},
        {"-8", -8.0f},
        {"600", 600.0f},
        {"0.1", 0.1f},
        {"1E+2", 100.0f},
        {"3.4028235e38", 3.4028235e38f},
        {"1e-45", 1e-45f},
        {"1e-50", 0.0f},
        // Just above the midpoint between 1 and the next float: going through
        // a double first would land on the midpoint and round down to 1.
        {"1.0000000596046447755", 1.00000012f},
    };
    for (const Case& c : cases) {
        auto r = f32(c.text);
        // This must stop the test on failure, since the next check dereferences the result.
        ASSERT_TRUE(r) << c.text;
        EXPECT_EQ(std::bit_cast<std::uint32_t>(*r), std::bit_cast<std::uint32_t>(c.value))
            << c.text;
    }
    // The sign survives underflow. An equality check against 0.0 would pass for either zero, so
    // the sign bit is tested directly.
    EXPECT_TRUE(std::signbit(*f32("-1e-50")));
    EXPECT_EQ(f32("1e39").error().message(), "number out of range");
    EXPECT_EQ(f32("-3.4028236e38").error().message(), "number out of range");
    EXPECT_EQ(f32("null").error().message(), "invalid type: null, expected f32");
}

TEST(JsonReader, StringsDecodeEscapes) {
    auto str = [](std::string_view t) {
        auto r = read_document(t, [](Reader& in) { return in.read_string(); });
        // The prefix keeps an error message from being mistaken for a decoded string.
        return r ? *r : "error: " + r.error().message();
    };
    EXPECT_EQ(str(R"("a\"b\\c\/d\b\f\n\r\t")"), "a\"b\\c/d\b\f\n\r\t");
    EXPECT_EQ(str(R"("\u00e9\u20ac\ud83d\ude00")"), "\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80");
    EXPECT_EQ(str("\"\xc3\xa9\""), "\xc3\xa9");
    EXPECT_EQ(str("5"), "error: invalid type: integer `5`, expected a string");
}
