/*
 * Checks what the writer side produces: float text, escaped strings and whole documents in both
 * layouts. Expected text is compared literally, and the float and string output is also read back
 * through the project's own Reader. A second parser, nlohmann::json, must accept that output too,
 * so that a mistake shared by writer and reader doesn't go unseen.
 */
#include "rovivev/json/json.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>

using namespace rovivev::json;

namespace {

float from_bits(std::uint32_t b) {
    return std::bit_cast<float>(b);
}

// A failed read is recorded with EXPECT, since the fatal ASSERT macros need a function returning
// void. The NaN returned then differs from whatever finite value the caller compares it with.
float read_back(const std::string& text) {
    auto r = read_document(text, [](Reader& in) { return in.read_f32(); });
    EXPECT_TRUE(r) << text;
    return r ? *r : std::numeric_limits<float>::quiet_NaN();
}

} // namespace

// Whole values keep a ".0", and the digits are the fewest that still identify the float, so the
// smallest subnormal is just 1e-45. Plain decimals run up to 1e12 and down to 1e-6, with exponents
// used at 1e13 and 1e-7. JSON has no text for NaN or infinity, so NaN is written as zero and
// infinities as the largest float of the same sign.
TEST(JsonWriter, FloatForms) {
    struct Case {
        float value;
        const char* text;
    } cases[] = {
        {0.0f, "0.0"},
        {-0.0f, "-0.0"},
        {1.0f, "1.0"},
        {-8.0f, "-8.0"},
        {0.1f, "0.1"},
        {0.5625f, "0.5625"},
        {123.456f, "123.456"},
        {100000.0f, "100000.0"},
        {16777216.0f, "16777216.0"},
        {1e12f, "1000000000000.0"},
        {1e13f, "1e13"},
        {1.5e20f, "1.5e20"},
        {1e-5f, "0.00001"},
        {1e-6f, "0.000001"},
        {1e-7f, "1e-7"},
        {from_bits(0x15ae43fd), "7.038531e-26"},
        {from_bits(0x95ae43fd), "-7.038531e-26"},
        {std::numeric_limits<float>::max(), "3.4028235e38"},
        {std::numeric_limits<float>::denorm_min(), "1e-45"},
        {std::numeric_limits<float>::quiet_NaN(), "0.0"},
        {std::numeric_limits<float>::infinity(), "3.4028235e38"},
        {-std::numeric_limits<float>::infinity(), "-3.4028235e38"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(format_f32(c.value), c.text) << c.text;
}

TEST(JsonWriter, EveryFiniteFloatTextReadsBackExactly) {
    // Drawing bit patterns and not values spreads the samples evenly over all exponents,
    // subnormals included. The fixed seed keeps a failure repeatable.
    std::mt19937 rng(12345);
    std::uniform_int_distribution<std::uint32_t> bits;
    for (int i = 0; i < 200000; ++i) {
        float v = from_bits(bits(rng));
        // One pattern in 256 has an all-ones exponent, meaning NaN or infinity, and such values
        // are not written as themselves.
        if (!std::isfinite(v))
            continue;
        std::string text = format_f32(v);
        ASSERT_EQ(std::bit_cast<std::uint32_t>(read_back(text)), std::bit_cast<std::uint32_t>(v))
            << text;
        ASSERT_EQ(text.find('+'), std::string::npos) << text;
        // Without a point or an exponent the text would read as an integer, losing the mark that
        // it was a float.
        ASSERT_NE(text.find_first_of(".e"), std::string::npos) << text;
        ASSERT_TRUE(nlohmann::json::accept(text)) << text;
    }
}

TEST(JsonWriter, StringEscapes) {
    struct Case {
        // A std::string is needed for the row that begins with a NUL byte, which is built with an
        // explicit length of 3.
        std::string in;
        const char* out;
    } cases[] = {
        {"plain", "\"plain\""},
        {"q\"b\\", "\"q\\\"b\\\\\""},
        {"\b\t\n\f\r", "\"\\b\\t\\n\\f\\r\""},
        {std::string("\x00\x01\x1f", 3), "\"\\u0000\\u0001\\u001f\""},
        {"\x7f/", "\"\x7f/\""},
        {"\xc3\xa9\xf0\x9f\x98\x80", "\"\xc3\xa9\xf0\x9f\x98\x80\""},
        {"a\xffz", "\"a\xef\xbf\xbdz\""},
        {"\xe2\x82", "\"\xef\xbf\xbd\""}, // a cut sequence is one replacement
        {"\xed\xa0\x80", "\"\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd\""}, // an encoded surrogate
        {"\xc0\xaf", "\"\xef\xbf\xbd\xef\xbf\xbd\""},                 // overlong
    };
    for (const Case& c : cases) {
        std::string out;
        append_string(out, c.in);
        EXPECT_EQ(out, c.out);
        // Only success is checked, because rows with broken UTF-8 come back holding replacement
        // characters and so differ from the input.
        auto r = read_document(out, [](Reader& in) { return in.read_string(); });
        EXPECT_TRUE(r) << out;
        EXPECT_TRUE(nlohmann::json::accept(out)) << out;
    }
}

// Each value in an object must be preceded by its key, while commas, line breaks and indentation
// come from the writer. Empty containers stay closed up as {} and [] even in the indented layout.
TEST(JsonWriter, Layouts) {
    auto write = [](Layout layout) {
        Writer w(layout);
        w.begin_object();
        w.key("name");
        w.string("A");
        w.key("list");
        w.begin_array();
        w.number(1);
        w.number(-2.5f);
        w.begin_object();
        w.end_object();
        w.end_array();
        w.key("empty");
        w.begin_array();
        w.end_array();
        w.key("flag");
        w.boolean(true);
        w.key("none");
        w.null();
        w.end_object();
        return w.take();
    };
    EXPECT_EQ(write(Layout::compact),
              R"({"name":"A","list":[1,-2.5,{}],"empty":[],"flag":true,"none":null})");
    EXPECT_EQ(write(Layout::indented), "{\n"
                                       "  \"name\": \"A\",\n"
                                       "  \"list\": [\n"
                                       "    1,\n"
                                       "    -2.5,\n"
                                       "    {}\n"
                                       "  ],\n"
                                       "  \"empty\": [],\n"
                                       "  \"flag\": true,\n"
                                       "  \"none\": null\n"
                                       "}");
    Writer top;
    top.begin_array();
    top.end_array();
    EXPECT_EQ(top.take(), "[]");
}
