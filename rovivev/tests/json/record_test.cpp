/*
 * Checks the layer that maps JSON onto C++ data: records, fixed-length arrays, variant names and a
 * parsed Document tree. For records, read_record matches keys or array positions against a Shape
 * and calls back with a field index, and the callback must then read exactly that one value from
 * the Reader. Most tests flatten the result or the error into a string and compare it with a
 * table. The Document test instead walks Value objects, whose accessors throw on a type mismatch.
 */
#include "rovivev/json/json.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>

using namespace rovivev::json;

namespace {

// The initial values are what a caller gets for fields that the input leaves out: {"id": 3} gives
// x = 1 and an empty tag.
struct Point {
    std::uint32_t id = 0;
    float x = 1.0f;
    std::optional<std::uint8_t> tag;
    bool operator==(const Point&) const = default;
};

// The order here sets the index handed to the callback, so it must agree with the switch in
// read_point and with the indices given to required.
constexpr std::string_view point_keys[] = {"id", "x", "tag"};
// The first string appears in type mismatches and the second in length errors. Only index 0, the
// id, has to be present.
constexpr Shape point_shape{"struct Point", "struct Point with 3 elements", point_keys,
                            required({0})};

// Fields are filled in the order the input gives them. The switch needs no default, because
// read_record skips unknown keys itself and doesn't pass them to the callback.
Point read_point(Reader& in, const Shape& shape = point_shape) {
    Point p;
    read_record(in, shape, [&](std::size_t field) {
        switch (field) {
        case 0:
            p.id = in.read_int<std::uint32_t>();
            break;
        case 1:
            p.x = in.read_f32();
            break;
        case 2:
            // A null leaves the tag empty but still counts as having seen the field, so a later
            // "tag" in the same object is a duplicate.
            p.tag = read_optional(in, [&] { return in.read_int<std::uint8_t>(); });
            break;
        }
    });
    return p;
}

std::string outcome(std::string_view text, const Shape& shape = point_shape) {
    auto r = read_document(text, [&](Reader& in) { return read_point(in, shape); });
    if (!r)
        return r.error().describe(text);
    // std::to_string promotes the 8-bit tag to int, so 7 prints as a digit and not as a character,
    // and it prints floats with six decimals, hence "1.000000".
    return std::to_string(r->id) + " " + std::to_string(r->x) + " " +
           (r->tag ? std::to_string(*r->tag) : "-");
}

} // namespace

// Keys are case-sensitive, so "ID" is skipped as unknown and id is then missing. Skipped values
// still have their syntax checked, as [1,] shows. A missing field is reported at the closing
// brace, a duplicate at the end of the second key, before its value is read. The array form may
// stop once the required fields are filled, but a fourth element is an error.
TEST(JsonRecord, ObjectAndArrayForms) {
    struct Case {
        const char* text;
        const char* expected;
    } cases[] = {
        {R"({"id": 3})", "3 1.000000 -"},
        {R"({"tag": 7, "x": 2, "id": 3})", "3 2.000000 7"},
        {R"({"id": 3, "tag": null})", "3 1.000000 -"},
        {R"({"id": 3, "other": {"deep": [1, {"x": null}]}})", "3 1.000000 -"},
        {R"({"id": 3, "other": [1,]})", "trailing comma at line 1 column 23"},
        {R"({})", "missing field `id` at line 1 column 2"},
        {R"({"x": 2})", "missing field `id` at line 1 column 8"},
        {R"({"id": 1, "id": 2})", "duplicate field `id` at line 1 column 14"},
        {R"({"tag": null, "id": 1, "tag": 2})", "duplicate field `tag` at line 1 column 28"},
        {R"({"ID": 1})", "missing field `id` at line 1 column 9"},
        {R"({"id": null})", "invalid type: null, expected u32 at line 1 column 11"},
        {R"([3])", "3 1.000000 -"},
        {R"([3, 0.5, 9])", "3 0.500000 9"},
        {R"([])", "invalid length 0, expected struct Point with 3 elements at line 1 column 2"},
        {R"([3, 0.5, 9, 1])", "trailing characters at line 1 column 13"},
        {R"(5)", "invalid type: integer `5`, expected struct Point at line 1 column 1"},
        {R"("p")", "invalid type: string \"p\", expected struct Point at line 1 column 3"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(outcome(c.text), c.expected) << c.text;
}

TEST(JsonRecord, RefusingUnknownKeys) {
    // The shared shape is constexpr, so the stricter setting goes on a copy.
    Shape strict = point_shape;
    strict.refuse_unknown = true;
    EXPECT_EQ(outcome(R"({"id": 1, "z": 0})", strict),
              "unknown field `z`, expected one of `id`, `x`, `tag` at line 1 column 13");
    EXPECT_EQ(outcome(R"({"id": 1})", strict), "1 1.000000 -");
}

// The length in the error is the index of the first required field without an element, not the
// number of elements. With index 0 optional and 1 and 2 required, "[]" therefore reports 1, just
// as ["n"] does.
TEST(JsonRecord, RequiredFieldAfterOptionalOnesInArrayForm) {
    constexpr static std::string_view keys[] = {"name", "a", "b"};
    Shape s{"struct T", "struct T with 3 elements", keys, required({1, 2})};
    auto count = [&](std::string_view text) {
        auto r = read_document(text, [&](Reader& in) {
            // The index is ignored, but the value must still be consumed, or the reader would not
            // be at the next comma or bracket.
            read_record(in, s, [&](std::size_t) { in.skip(); });
            return 0;
        });
        return r ? std::string("ok") : r.error().message();
    };
    EXPECT_EQ(count("[]"), "invalid length 1, expected struct T with 3 elements");
    EXPECT_EQ(count("[\"n\"]"), "invalid length 1, expected struct T with 3 elements");
    EXPECT_EQ(count("[\"n\", 1]"), "invalid length 2, expected struct T with 3 elements");
    EXPECT_EQ(count("[\"n\", 1, 2]"), "ok");
}

// Here every position is required, so a short array reports the count it had. A long one fails as
// trailing characters, and an error from inside an element comes through unchanged.
TEST(JsonRecord, FixedLengthArrays) {
    auto pair = [](std::string_view text) {
        auto r = read_document(text, [](Reader& in) {
            int sum = 0;
            read_fixed(in, 2, "a tuple of size 2",
                       [&](std::size_t) { sum += in.read_int<std::uint8_t>(); });
            return sum;
        });
        return r ? std::to_string(*r) : r.error().message();
    };
    EXPECT_EQ(pair("[1, 2]"), "3");
    EXPECT_EQ(pair("[3]"), "invalid length 1, expected a tuple of size 2");
    EXPECT_EQ(pair("[1, 2, 3]"), "trailing characters");
    EXPECT_EQ(pair("[256, 0]"), "invalid value: integer `256`, expected u8");
    EXPECT_EQ(pair("7"), "invalid type: integer `7`, expected a tuple of size 2");
}

// The result is the index of the name in the given list, so "mono" gives 1. A name may stand alone
// as a string or be the single key of an object whose value is null. The wording depends on the
// list: two names are joined by "or", three are listed after "one of".
TEST(JsonRecord, VariantTags) {
    static constexpr std::string_view modes[] = {"poly", "mono", "legato"};
    static constexpr std::string_view areas[] = {"voice", "fx"};
    auto tag = [](std::string_view text, std::span<const std::string_view> names) {
        auto r = read_document(text, [&](Reader& in) { return read_variant(in, names); });
        return r ? std::to_string(*r) : r.error().describe(text);
    };
    EXPECT_EQ(tag(R"("mono")", modes), "1");
    EXPECT_EQ(tag(R"({"legato": null})", modes), "2");
    EXPECT_EQ(
        tag(R"("Poly")", modes),
        "unknown variant `Poly`, expected one of `poly`, `mono`, `legato` at line 1 column 6");
    EXPECT_EQ(tag(R"("Fx")", areas),
              "unknown variant `Fx`, expected `voice` or `fx` at line 1 column 4");
    EXPECT_EQ(tag(R"(3)", areas),
              "invalid type: integer `3`, expected variant identifier at line 1 column 1");
    EXPECT_EQ(tag(R"({"fx": 1})", areas),
              "invalid type: integer `1`, expected unit variant at line 1 column 8");
    EXPECT_EQ(tag(R"({})", areas),
              "invalid length 0, expected map with a single key at line 1 column 2");
    EXPECT_EQ(tag(R"({"fx": null, "voice": null})", areas),
              "invalid length 2, expected map with a single key at line 1 column 12");
}

TEST(JsonDocument, ValuesKnowTheirSourceAndPosition) {
    auto doc =
        Document::parse("{\n  \"a\": [1, 2.50],\n  \"b\\u0063\": {\"x\": \"y\"},\n  \"a\": 3\n}");
    ASSERT_TRUE(doc);
    Value root = doc->root();
    EXPECT_EQ(root.type(), Type::object);
    EXPECT_EQ(root.size(), 3u);
    EXPECT_EQ(root.keys(), (std::vector<std::string>{"a", "bc", "a"}));
    Value a = *root.find("a");
    EXPECT_EQ(a.source(), "[1, 2.50]");
    EXPECT_EQ(a.position(), (Position{2, 8}));
    EXPECT_EQ(a.elements()[1].as_f32(), 2.5f);
    EXPECT_EQ(root.find("bc")->find("x")->as_string(), "y");
    EXPECT_FALSE(root.find("z"));
    EXPECT_EQ(root.elements()[2].as_int<int>(), 3);
    try {
        a.as_string();
        FAIL();
    } catch (const Error& e) {
        EXPECT_EQ(doc->describe(e), "invalid type: sequence, expected a string at line 2 column 8");
    }
    auto bad = Document::parse("[1, 2");
    ASSERT_FALSE(bad);
    EXPECT_EQ(bad.error().message(), "EOF while parsing a list");
}
