/*
 * Checks how strictly lib::read_answer turns JSON text into the library's records. Each test
 * passes a literal body and looks either at the fields of the record or, for a refused body, at
 * the error text. Absent optional keys fall back to defaults and unknown keys are passed over,
 * while a missing required key, a wrong type or a repeated key fails the whole answer. The tests
 * share no state, so they can run in any order.
 */
#include "kelplugin/library/records.hpp"

#include <gtest/gtest.h>

namespace lib = kelplugin::library;

namespace {

TEST(Records, SummaryDefaults) {
    auto s = lib::read_answer<lib::Summary>(R"({"id": "a"})");
    ASSERT_TRUE(s) << s.error();
    // Comparing whole records checks every compared field at once: a key absent from the body must
    // leave the same value as a fresh Summary has.
    lib::Summary want;
    want.id = "a";
    EXPECT_EQ(*s, want);
}

TEST(Records, SummaryFields) {
    // Both numbers are the largest of their types, 2^64-1 and 2^32-1. Reading downloads through a
    // double would round it to 2^64, so the exact comparison below rules that out. The nested
    // "other" value has to be skipped as a whole.
    auto s = lib::read_answer<lib::Summary>(
        R"({"id":"a","kind":"patch","author":{"id":"u","artist":"Ann"},"tags":["x"],)"
        R"("rating":{"average":4},"downloads":18446744073709551615,"latest_version":4294967295,)"
        R"("platforms":[],"summary":null,"other":{"deep":[1,{"a":null}]}})");
    ASSERT_TRUE(s) << s.error();
    EXPECT_EQ(s->author.artist, "Ann");
    EXPECT_EQ(s->rating.average, 4.0);
    EXPECT_EQ(s->downloads, 18446744073709551615ull);
    EXPECT_EQ(s->latest_version, 4294967295u);
    // An empty list is kept apart from an absent one, whereas a null summary reads as absent.
    ASSERT_TRUE(s->platforms);
    EXPECT_TRUE(s->platforms->empty());
    EXPECT_FALSE(s->summary);
}

// Each of these fails the whole answer; the fault names the key where one is concerned.
struct Bad {
    const char* what;
    const char* body;
    // Text that must occur somewhere in the error: the key concerned, or a general word such as
    // "line" or "trailing".
    const char* names;
    // GoogleTest finds this by argument-dependent lookup and names a failing case by it instead of
    // dumping the struct's bytes.
    friend void PrintTo(const Bad& b, std::ostream* os) { *os << b.what; }
};

class SummaryFaults : public testing::TestWithParam<Bad> {};

TEST_P(SummaryFaults, Fail) {
    auto s = lib::read_answer<lib::Summary>(GetParam().body);
    ASSERT_FALSE(s);
    EXPECT_NE(s.error().find(GetParam().names), std::string::npos) << s.error();
}

// 4294967296 is one more than a u32 holds, and 1e3 is refused although it equals 1000. The last
// body is an ordinary literal because a raw string would keep \xff as four characters, and the
// test needs the single byte 0xFF, which UTF-8 never contains.
INSTANTIATE_TEST_SUITE_P(
    Records, SummaryFaults,
    testing::Values(Bad{"no id", R"({"kind":"patch"})", "id"},
                    Bad{"numeric id", R"({"id":5})", "line"},
                    Bad{"null name", R"({"id":"a","name":null})", "line"},
                    Bad{"null tags", R"({"id":"a","tags":null})", "line"},
                    Bad{"negative", R"({"id":"a","downloads":-1})", "line"},
                    Bad{"fraction", R"({"id":"a","downloads":1.5})", "line"},
                    Bad{"exponent", R"({"id":"a","downloads":1e3})", "line"},
                    Bad{"u32 overflow", R"({"id":"a","latest_version":4294967296})", "line"},
                    Bad{"null rating", R"({"id":"a","rating":null})", "line"},
                    Bad{"kind twice", R"({"id":"a","kind":"x","kind":"y"})", "kind"},
                    Bad{"array", R"(["a"])", "line"},
                    Bad{"second value", R"({"id":"a"} {})", "trailing"},
                    Bad{"text after", R"({"id":"a"} x)", "line"},
                    Bad{"not UTF-8", "{\"id\":\"\xff\"}", "line"}));

TEST(Records, ResultsFailWithOneBadSummary) {
    // The second entry has no id. It isn't dropped from the list but fails the good entry along
    // with it.
    EXPECT_FALSE(lib::read_answer<lib::Results>(R"({"items":[{"id":"a"},{"kind":"x"}]})"));
    auto r = lib::read_answer<lib::Results>(R"({"items":[{"id":"a"}]})");
    ASSERT_TRUE(r);
    // An absent total reads as 0 and isn't filled in from the one item present.
    EXPECT_EQ(r->total, 0u);
}

TEST(Records, Item) {
    // The summary's keys lie in the same object as the item's own, in any order: here versions
    // comes before id.
    auto i = lib::read_answer<lib::Item>(
        R"({"versions":[{"number":1}],"id":"a","manifest":{"k": [1]},"name":"N","x":[1]})");
    ASSERT_TRUE(i) << i.error();
    EXPECT_EQ(i->summary.id, "a");
    EXPECT_EQ(i->summary.name, "N");
    ASSERT_EQ(i->versions.size(), 1u);
    EXPECT_EQ(i->versions[0].status, "");
    // The manifest is kept as its source text, so the space after the colon survives.
    EXPECT_EQ(i->manifest, R"({"k": [1]})");

    EXPECT_FALSE(lib::read_answer<lib::Item>(R"(["a"])"));
    // A version needs its number, though its status may be absent, as above.
    EXPECT_FALSE(lib::read_answer<lib::Item>(R"({"id":"a","versions":[{"status":"x"}]})"));
    EXPECT_FALSE(lib::read_answer<lib::Item>(R"({"id":"a","kind":"x","kind":"y"})"));
    EXPECT_FALSE(lib::read_answer<lib::Item>(R"({"id":"a","versions":[],"versions":[]})"));
    auto no_id = lib::read_answer<lib::Item>(R"({"name":"N"})");
    ASSERT_FALSE(no_id);
    EXPECT_NE(no_id.error().find("id"), std::string::npos);
}

TEST(Records, VersionReason) {
    auto reason = [](const char* body) {
        return lib::read_answer<lib::Version>(body).value().reason();
    };
    // A report of an unexpected shape doesn't fail the version. A numeric message, a report that
    // is a plain string and an absent report all give an empty reason.
    EXPECT_EQ(reason(R"({"number":1,"status":"failed","report":{"message":5}})"), "");
    EXPECT_EQ(reason(R"({"number":1,"status":"failed","report":{"message":"too loud"}})"),
              "too loud");
    EXPECT_EQ(reason(R"({"number":1,"report":"plain"})"), "");
    EXPECT_EQ(reason(R"({"number":1})"), "");
}

TEST(Records, Package) {
    auto p = lib::read_answer<lib::Package>(
        R"({"kind":"patch","item":"a","name":"N","version":2,"patch": { "name" : "A" },)"
        R"("files":[{"path":"t.wav","role":"table","sha256":"ABC"}]})");
    ASSERT_TRUE(p) << p.error();
    EXPECT_EQ(p->patch, R"({ "name" : "A" })");
    ASSERT_EQ(p->files.size(), 1u);
    EXPECT_EQ(p->files[0].size, 0u);
    // The digest is taken as it stands, with neither its case nor its length checked on reading.
    EXPECT_EQ(p->files[0].sha256, "ABC");

    auto none = lib::read_answer<lib::Package>(
        R"({"kind":"patch","item":"a","name":"N","version":2,"patch":null})");
    ASSERT_TRUE(none);
    EXPECT_FALSE(none->patch);

    auto no_version = lib::read_answer<lib::Package>(R"({"kind":"patch","item":"a","name":"N"})");
    ASSERT_FALSE(no_version);
    EXPECT_NE(no_version.error().find("version"), std::string::npos);
    auto no_kind = lib::read_answer<lib::Package>(R"({"name":"N","version":1})");
    ASSERT_FALSE(no_kind);
    EXPECT_NE(no_kind.error().find("kind"), std::string::npos);
    EXPECT_FALSE(lib::read_answer<lib::Package>(
        R"({"kind":"patch","item":"a","name":"N","version":1,"author":{"id":"x"}})"));
    // This file lacks both size and sha256. The file above was read without a size, so it is the
    // missing digest that fails this one.
    EXPECT_FALSE(lib::read_answer<lib::Package>(
        R"({"kind":"patch","item":"a","name":"N","version":1,"files":[{"path":"p","role":"r"}]})"));
}

TEST(Records, Latest) {
    auto empty = lib::read_answer<lib::LatestAnswer>(R"({"items": [], "more": {}})");
    ASSERT_TRUE(empty);
    EXPECT_TRUE(empty->items.empty());
    // The items key is required even though its list may be empty.
    EXPECT_FALSE(lib::read_answer<lib::LatestAnswer>("{}"));
    EXPECT_FALSE(lib::read_answer<lib::LatestAnswer>(R"({"items":[{"id":"a"}]})"));
}

} // namespace
