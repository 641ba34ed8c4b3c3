/*
 * Checks the saved record and the play state that goes with a running engine. write_kept() turns a
 * record into compact JSON, and read_kept() turns it back or gives an error text. PlayState keeps
 * the variation and dial positions of one patch: it takes them from an engine and gives them back
 * only for the same patch hash. Dials that an engine lacks keep their stored positions, so they
 * survive until an engine that has them is built.
 */
#include "kelplugin/state.hpp"

#include "support/fake_engine.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace kelplugin {
namespace {

TEST(Fnv1a, KnownValues) {
    EXPECT_EQ(fnv1a(std::string_view("")), 0xcbf29ce484222325ull);
    EXPECT_EQ(fnv1a(std::string_view("a")), 0xaf63dc4c8601ec8cull);
}

// Filled with values that are easy to lose: bytes above 127, a brace among the bytes, and the
// first and last dial of the 9 rows of 16.
Kept sample() {
    Kept k;
    k.patch = PatchFile{"/p/A.pch2", {0, 1, 255, '{'}, true, std::string(64, 'a')};
    SavedPlay play;
    // A reader that goes through a double would round this to 2^64 and lose the hash.
    play.patch = 18446744073709551615ull; // above 2^53
    play.variation = 3;
    play.dials[0][0] = 1.0f;
    // 0.1 has no exact binary form, so the round trip holds only if enough digits are written.
    play.dials[8][15] = 0.1f;
    k.play = play;
    k.window = WindowSize{1400, 800};
    return k;
}

TEST(Kept, WritesCompactJsonThatReadsBack) {
    Kept k = sample();
    std::string text = write_kept(k);
    // Works as a test for compact output because no string in the sample contains a space.
    EXPECT_EQ(text.find(' '), std::string::npos);
    EXPECT_EQ(
        text.rfind("{\"patch\":{\"path\":\"/p/A.pch2\",\"bytes\":[0,1,255,123],\"edited\":true,"
                   "\"origin\":\"",
                   0),
        0u);
    EXPECT_NE(text.find("\"patch\":18446744073709551615,\"variation\":3,\"dials\":[[1.0,0.0"),
              std::string::npos);
    EXPECT_NE(text.find("\"window\":[1400,800]}"), std::string::npos);
    auto back = read_kept(text);
    ASSERT_TRUE(back) << back.error();
    EXPECT_EQ(*back, k);
}

TEST(Kept, EmptyRecordAndWindowRules) {
    Kept k;
    EXPECT_EQ(write_kept(k), R"({"patch":null,"play":null})");
    // A window with a side of 0 is not written, yet reading one is allowed, as the next record
    // shows.
    k.window = WindowSize{0, 600};
    EXPECT_EQ(write_kept(k), R"({"patch":null,"play":null})");
    auto r = read_kept(R"({"window": [0, 0]})");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->window, (WindowSize{0, 0}));
    EXPECT_FALSE(r->patch);
    // Null counts as absent, and unknown keys are skipped whatever they contain.
    auto n = read_kept(R"({"window": null, "other": [1, {"x": 2}]})");
    ASSERT_TRUE(n);
    EXPECT_FALSE(n->window);
}

TEST(Kept, ShortDialListsFillWithZeroAndLongOnesAreCut) {
    // The third row has 17 values, so the 17th is dropped and the last dial is 16. The list has
    // ten rows; the tenth, with the 9, is dropped too, which leaves row 8 at 0.
    auto r = read_kept(R"({"play": {"patch": 5, "variation": 0,
        "dials": [[0.5], [], [1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17],
                  [], [], [], [], [], [], [9]]}})");
    ASSERT_TRUE(r) << r.error();
    EXPECT_EQ(r->play->dials[0][0], 0.5f);
    EXPECT_EQ(r->play->dials[0][1], 0.0f);
    EXPECT_EQ(r->play->dials[2][15], 16.0f);
    EXPECT_EQ(r->play->dials[8][0], 0.0f);
}

TEST(Kept, RefusesBrokenRecords) {
    // One fault in each: a repeated key, missing fields, a byte above 255, a negative or
    // fractional whole number, a window without exactly two sizes from 0 up, and text that is not
    // one JSON value.
    const char* bad[] = {
        R"({"patch": {"path": "a", "bytes": [1]}, "patch": null})",
        R"({"patch": {"path": "a"}})",
        R"({"patch": {"bytes": []}})",
        R"({"patch": {"path": "a", "bytes": [256]}})",
        R"({"play": {"patch": 1, "variation": 0}})",
        R"({"play": {"patch": 1, "variation": -1, "dials": []}})",
        R"({"play": {"patch": 1.5, "variation": 0, "dials": []}})",
        R"({"window": [1, 2, 3]})",
        R"({"window": [1]})",
        R"({"window": [1, -2]})",
        R"({} x)",
        R"(not json)",
    };
    for (const char* text : bad)
        EXPECT_FALSE(read_kept(text)) << text;
    auto e = read_kept(R"({"patch": {"path": "a"}})");
    EXPECT_NE(e.error().find("missing field `bytes`"), std::string::npos) << e.error();
}

TEST(Kept, ObjectsMayBeArraysOfTheirValues) {
    // The values stand in the order of the fields: patch, play, window, and within the patch path,
    // bytes, edited. The origin at the end may be left out.
    auto r = read_kept(R"([["p", [65], true], null, [1300, 700]])");
    ASSERT_TRUE(r) << r.error();
    EXPECT_EQ(r->patch->path, "p");
    EXPECT_TRUE(r->patch->edited);
    EXPECT_EQ(r->window, (WindowSize{1300, 700}));
}

TEST(PlayState, WriteSavedAndRestore) {
    testing::FakeEngine e(48000.0f);
    e.dial_rows[1][3] = 0.75f;
    e.active = 1;
    PlayState s;
    EXPECT_FALSE(s.saved());
    s.write(e);
    s.hash = 42;
    s.present = true;
    auto saved = s.saved();
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->variation, 1u);
    EXPECT_EQ(saved->dials[1][3], 0.75f);
    EXPECT_EQ(saved->dials[5][0], 0.0f); // rows the engine lacks

    testing::FakeEngine other(48000.0f);
    // The hash differs from 42, so the engine must stay untouched; the count of 0 shows that no
    // dial was set.
    EXPECT_FALSE(s.restore(41, other));
    EXPECT_EQ(other.dials_set, 0);
    EXPECT_TRUE(s.restore(42, other));
    EXPECT_EQ(other.dial_rows[1][3], 0.75f);
    EXPECT_EQ(other.active, 1u);
    EXPECT_EQ(other.dials_set, 9);
}

// An engine built before a module that a dial's morphs move arrived (a
// script still compiling) lacks that dial: the play state keeps the dial's
// position for the engine built once the module is there.
TEST(PlayState, DialsAnEngineLacksKeepTheirPositions) {
    testing::FakeEngine lacking(48000.0f);
    // This engine has only the first dial of a row, so dials 1 and 2 exist in the play state
    // alone.
    lacking.dial_count = 1;
    lacking.dial_rows[0][0] = 0.25f;
    SavedPlay session;
    session.patch = 42;
    session.dials[0] = {0.5f, 1.0f, 0.75f};

    PlayState s;
    s.store(session);
    // Takes dial 0 from the engine, 0.25 in place of the session's 0.5, and leaves the other two
    // as they were.
    s.follow(lacking); // each block while it plays
    EXPECT_EQ(s.saved()->dials[0][0], 0.25f);
    EXPECT_EQ(s.saved()->dials[0][1], 1.0f);
    EXPECT_EQ(s.saved()->dials[0][2], 0.75f);

    // A host macro moves only the dials the engine lacks here (those it has
    // it moves itself), within 0 to 1; a held record keeps its own.
    s.moved(lacking, 0, 0.1f);
    s.moved(lacking, 1, 1.5f);
    // Not a number becomes 0, so it can't reach an engine or the saved record.
    s.moved(lacking, 2, std::nanf(""));
    EXPECT_EQ(s.saved()->dials[0][0], 0.25f);
    EXPECT_EQ(s.saved()->dials[0][1], 1.0f);
    EXPECT_EQ(s.saved()->dials[0][2], 0.0f);
    s.hold(session);
    s.moved(lacking, 1, 0.3f);
    EXPECT_EQ(s.saved()->dials[0][1], 1.0f);
    // Ends the hold, given the stamp of the record that is held now; from here on moves count
    // again.
    s.adopted(s.stamp());
    s.moved(lacking, 1, 0.3f);
    EXPECT_EQ(s.saved()->dials[0][1], 0.3f);

    testing::FakeEngine complete(48000.0f);
    EXPECT_TRUE(s.restore(42, complete));
    // The position set while the dial was missing reaches the engine that has it.
    EXPECT_EQ(complete.dial_rows[0][1], 0.3f);

    // Another patch's engine: the dials it lacks take that patch's own
    // positions, or 0; none of the old patch's stay.
    DialRows own{};
    own[0][1] = 0.6f;
    // Dial 0 comes from the engine, 0.25, dial 1 from the patch's own rows, 0.6, and dial 2 is 0
    // there, not the old patch's value.
    EXPECT_TRUE(s.keep_built(s.stamp(), 7, &lacking, &own));
    EXPECT_EQ(s.saved()->patch, 7u);
    EXPECT_EQ(s.saved()->dials[0][0], 0.25f);
    EXPECT_EQ(s.saved()->dials[0][1], 0.6f);
    EXPECT_EQ(s.saved()->dials[0][2], 0.0f);
    // Without rows of its own, the dials the engine lacks fall back to 0.
    EXPECT_TRUE(s.keep_built(s.stamp(), 8, &lacking));
    EXPECT_EQ(s.saved()->dials[0][1], 0.0f);
}

TEST(PlayState, APatchsOwnDialsAreKeptWithinRange) {
    rovivev::patch::Patch p;
    p.variations.resize(2);
    // The values are brought into 0 to 1: 1.5 becomes 1, and both -1 and not a number become 0.
    p.variations[0].dials = {0.5f, 1.5f, -1.0f, std::nanf("")};
    // Longer than a row of 16, so the last four values must be dropped rather than run into the
    // next row.
    p.variations[1].dials = std::vector<float>(20, 0.25f);
    const DialRows rows = patch_dials(p);
    EXPECT_EQ(rows[0][0], 0.5f);
    EXPECT_EQ(rows[0][1], 1.0f);
    EXPECT_EQ(rows[0][2], 0.0f);
    EXPECT_EQ(rows[0][3], 0.0f);
    EXPECT_EQ(rows[1][15], 0.25f);
    // The patch has only two variations; the remaining rows are zero.
    EXPECT_EQ(rows[2][0], 0.0f);
}

} // namespace
} // namespace kelplugin
