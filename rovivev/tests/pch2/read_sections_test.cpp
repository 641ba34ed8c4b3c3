// The fields of each section type, at their widths and in their order.

#include "rovivev/pch2/pch2.hpp"

#include "pch2/bit_writer.hpp"

#include <gtest/gtest.h>

#include <string>

using namespace pch2_test;
using namespace std::string_view_literals;
namespace pch2 = rovivev::pch2;
using pch2::Pch2Target;

namespace {

// On failure the error text is reported and an empty Pch2 comes back, so the calling test runs on
// with empty lists.
pch2::Pch2 read_ok(const FileBuilder& f) {
    auto r = pch2::read(f.bytes());
    EXPECT_TRUE(r.ok()) << (r.ok() ? "" : r.error().text);
    return r.ok() ? std::move(r).value() : pch2::Pch2{};
}

std::string read_error(const FileBuilder& f) {
    auto r = pch2::read(f.bytes());
    return r.ok() ? "(read)" : r.error().text;
}

} // namespace

TEST(Pch2Sections, DescriptionKeepsFourFieldsAndTheLastWins) {
    FileBuilder f;
    f.section(0x21, description(3, 2, 5, 9));
    pch2::Pch2 p = read_ok(f);
    EXPECT_EQ(p.voices, 3);
    EXPECT_EQ(p.mono_poly, 2);
    EXPECT_EQ(p.variation, 5);
    EXPECT_EQ(p.category, 9);

    // The builder still holds the first section, so the file now has two descriptions, and each of
    // the four fields must come from the second one.
    f.section(0x21, description(31, 1, 0, 15));
    p = read_ok(f);
    EXPECT_EQ(p.voices, 31);
    EXPECT_EQ(p.mono_poly, 1);
    EXPECT_EQ(p.variation, 0);
    EXPECT_EQ(p.category, 15);
}

TEST(Pch2Sections, ModuleListsKeepFileOrderAndEveryField) {
    std::vector<std::uint8_t> fifteen;
    for (std::uint8_t k = 0; k < 15; ++k)
        fifteen.push_back(static_cast<std::uint8_t>(k * 4 + 3));
    FileBuilder f;
    // The list of area 1 comes first, and index 4 is used again in area 0, so the checks below
    // tell file order from area order and location from index.
    f.section(0x4A, module_list(1, {{.type = 7, .index = 4, .column = 127, .row = 65, .color = 200},
                                    {.type = 208, .index = 9, .modes = fifteen}}));
    f.section(0x4A, module_list(0, {{.type = 96, .index = 4, .modes = {63}}}));
    pch2::Pch2 p = read_ok(f);
    ASSERT_EQ(p.modules.size(), 3u);
    const pch2::Pch2Module& a = p.modules[0];
    EXPECT_EQ(a.location, 1);
    EXPECT_EQ(a.type_id, 7);
    EXPECT_EQ(a.index, 4);
    EXPECT_EQ(a.column, 127);
    EXPECT_EQ(a.row, 65);
    EXPECT_EQ(a.color, 200);
    EXPECT_TRUE(a.modes.empty());
    EXPECT_TRUE(a.name.empty());
    EXPECT_TRUE(a.params.empty());
    EXPECT_EQ(p.modules[1].modes, fifteen);
    EXPECT_EQ(p.modules[2].location, 0);
    EXPECT_EQ(p.modules[2].modes, std::vector<std::uint8_t>{63});

    // Fifteen modes take 90 bits: 150 bits in all, so 18 bytes are too few.
    Bytes cut = module_list(1, {{.modes = fifteen}}).bytes();
    // 19 bytes hold 152 bits, two more than needed; dropping one leaves 144, six short of the last
    // mode's end.
    ASSERT_EQ(cut.size(), 19u);
    cut.pop_back();
    EXPECT_EQ(read_error(FileBuilder().section(0x4A, cut)), "section ends inside a field");
}

TEST(Pch2Sections, CableDirectionDecidesWhichEndIsTheSource) {
    BitWriter w;
    w.put({{0, 2}, {0, 14}, {2, 8}});
    w.put({{5, 3}, {1, 8}, {2, 6}, {1, 1}, {3, 8}, {4, 6}});  // output 2 of 1 -> input 4 of 3
    w.put({{7, 3}, {6, 8}, {1, 6}, {0, 1}, {8, 8}, {63, 6}}); // input 1 of 6 -> input 63 of 8
    pch2::Pch2 p = read_ok(FileBuilder().section(0x52, w));
    ASSERT_EQ(p.cables.size(), 2u);
    EXPECT_EQ(p.cables[0], (pch2::Pch2Cable{false, 0, 5, 1, 2, 3, 4}));
    // A direction bit of 0 swaps the ends: module 6, connector 1 is written first but becomes the
    // target, and module 8, connector 63 becomes the source. The leading flag then turns true.
    EXPECT_EQ(p.cables[1], (pch2::Pch2Cable{true, 0, 7, 8, 63, 6, 1}));
}

TEST(Pch2Sections, SettingValuesSitByGroupPositionPerVariation) {
    BitWriter w;
    w.put({{2, 2}, {2, 8}, {2, 8}});
    // group 1: two values per variation
    w.put({{1, 8}, {2, 7}, {0, 8}, {100, 7}, {1, 7}, {1, 8}, {90, 7}, {0, 7}});
    // group 7: one value per variation
    w.put({{7, 8}, {1, 7}, {0, 8}, {2, 7}, {1, 8}, {3, 7}});
    pch2::Pch2 p = read_ok(FileBuilder().section(0x4D, w));
    using L = std::vector<std::vector<std::uint8_t>>;
    ASSERT_EQ(p.settings.variations.size(), 2u);
    // The first index is the variation, the second the group's place in the section: group 7 comes
    // second, so its value 2 sits at position 1, not 7.
    EXPECT_EQ(p.settings.variations[0], (L{{100, 1}, {2}}));
    EXPECT_EQ(p.settings.variations[1], (L{{90, 0}, {3}}));
    EXPECT_EQ(p.variations, 0u); // settings do not count as module variations

    // A count of 0 still makes one empty list per variation.
    BitWriter none;
    none.put({{2, 2}, {0, 8}, {4, 8}});
    EXPECT_EQ(read_ok(FileBuilder().section(0x4D, none)).settings.variations.size(), 4u);
}

TEST(Pch2Sections, ModuleValuesReachTheFirstModuleOfTheirArea) {
    FileBuilder f;
    f.section(0x4A, module_list(1, {{.index = 1}, {.index = 1, .color = 9}}));
    f.section(0x4A, module_list(0, {{.index = 1}}));
    f.section(0x4D, value_list(0, 2, {{1, {{10, 20}, {30, 40}}}}));
    f.section(0x4D, value_list(1, 3, {{1, {{1}, {2}, {3}}}}));
    f.section(0x4D, value_list(1, 0, {}));
    pch2::Pch2 p = read_ok(f);
    using L = std::vector<std::vector<std::uint8_t>>;
    EXPECT_EQ(p.modules[0].params, (L{{1}, {2}, {3}}));
    EXPECT_TRUE(p.modules[1].params.empty());
    EXPECT_EQ(p.modules[2].params, (L{{10, 20}, {30, 40}}));
    // The sections carry 2, 3 and 0 variations; the largest count stays, so the empty last list
    // does not reset it.
    EXPECT_EQ(p.variations, 3u);

    // Values for an effects-area module find no voice-area module.
    FileBuilder g;
    g.section(0x4A, module_list(1, {{.index = 1}}));
    g.section(0x4D, value_list(0, 1, {{1, {{5}}}}));
    EXPECT_EQ(read_error(g), "params for unknown module 1 in area 0");

    // A value count the payload cannot hold is refused before it is read.
    BitWriter w;
    // Module 1 claims 255 variations of 127 seven-bit values, over 226,000 bits, while the payload
    // ends right after the counts.
    w.put({{1, 2}, {1, 8}, {255, 8}, {1, 8}, {127, 7}});
    FileBuilder h;
    h.section(0x4A, module_list(1, {{.index = 1}}));
    h.section(0x4D, w);
    EXPECT_EQ(read_error(h), "section ends inside a field");
}

TEST(Pch2Sections, NamesEndAtZeroOrSixteenCharacters) {
    BitWriter w;
    w.put({{1, 2}, {0, 6}, {4, 8}});
    // Sixteen characters fill the field, so the next byte must be read as the number of the next
    // module, 2; skipping a terminator here would shift every later record.
    w.put(1, 8).text("ABCDEFGHIJKLMNOP"); // no terminator
    w.put(2, 8).text("Osc").put(0, 8);
    w.put(9, 8).text("gone").put(0, 8); // no module 9
    // This record is read correctly just when the unmatched name before it was consumed up to its
    // zero. The byte 0xE9 comes out as the character U+00E9.
    w.put(3, 8).put(0xE9, 8).put(0, 8);
    FileBuilder f;
    f.section(0x4A, module_list(1, {{.index = 1}, {.index = 2}, {.index = 3}}));
    f.section(0x5A, w);
    pch2::Pch2 p = read_ok(f);
    EXPECT_EQ(p.modules[0].name, "ABCDEFGHIJKLMNOP");
    EXPECT_EQ(p.modules[1].name, "Osc");
    EXPECT_EQ(p.modules[2].name, "\u00e9");
}

TEST(Pch2Sections, LabelRecordsSplitIntoTextsOfSeven) {
    BitWriter w;
    w.put({{1, 2}, {2, 8}});
    // module 1: a record of 14 characters, one of 7 zero characters, one without text
    w.put({{1, 8}, {3 + 14 + 3 + 7 + 3, 8}});
    // The sv suffix keeps the embedded zeros, which a plain C string would end at. The record
    // length 15 is one parameter byte plus 14 characters.
    w.put({{1, 8}, {15, 8}, {2, 8}}).text("Ch 1\0\0\0Seconds"sv);
    w.put({{1, 8}, {8, 8}, {4, 8}}).put(0, 32).put(0, 24);
    w.put({{1, 8}, {1, 8}, {6, 8}});
    // module 2: one record
    w.put({{2, 8}, {8, 8}}).put({{1, 8}, {6, 8}, {0, 8}}).text("Up\0Dn"sv);
    FileBuilder f;
    f.section(0x5B, w);
    pch2::Pch2 p = read_ok(f);
    using T = std::vector<std::string>;
    ASSERT_EQ(p.labels.size(), 4u);
    EXPECT_EQ(p.labels[0], (pch2::Pch2Label{{1, 1, 2}, T{"Ch 1", "Seconds"}}));
    // Seven zeros are one empty text, whereas a record of length 1 has no text and gives an empty
    // list.
    EXPECT_EQ(p.labels[1], (pch2::Pch2Label{{1, 1, 4}, T{""}}));
    EXPECT_EQ(p.labels[2], (pch2::Pch2Label{{1, 1, 6}, T{}}));
    // Zeros are dropped rather than ending the text, so "Up\0Dn" becomes "UpDn"; its five
    // characters form a single, shorter text.
    EXPECT_EQ(p.labels[3], (pch2::Pch2Label{{1, 2, 0}, T{"UpDn"}}));
}

TEST(Pch2Sections, EveryLabelBlockEndsWhereItsLengthSays) {
    using T = std::vector<std::string>;
    // Short blocks hold no records; their bytes are passed over.
    BitWriter shorts;
    shorts.put({{0, 2}, {3, 8}});
    shorts.put({{1, 8}, {0, 8}});
    shorts.put({{2, 8}, {2, 8}, {0xAA, 8}, {0xBB, 8}});
    shorts.put({{3, 8}, {5, 8}}).put({{1, 8}, {3, 8}, {7, 8}}).text("ab");
    pch2::Pch2 p = read_ok(FileBuilder().section(0x5B, shorts));
    ASSERT_EQ(p.labels.size(), 1u);
    EXPECT_EQ(p.labels[0], (pch2::Pch2Label{{0, 3, 7}, T{"ab"}}));

    // A record longer than its block keeps what lies inside the block, and a
    // block with bytes after its last record still ends at its length.
    BitWriter longs;
    longs.put({{1, 2}, {2, 8}});
    // The record claims 40 bytes, but the block's length of 6 leaves 3 after the record header, so
    // the text is cut to "xyz".
    longs.put({{1, 8}, {6, 8}}).put({{1, 8}, {40, 8}, {3, 8}}).text("xyz");
    // The record takes 5 of the 7 bytes; the two 9s left over must not be read as the next block.
    longs.put({{2, 8}, {7, 8}}).put({{1, 8}, {3, 8}, {0, 8}}).text("ok").put({{9, 8}, {9, 8}});
    longs.put({{0, 8}});
    p = read_ok(FileBuilder().section(0x5B, longs));
    ASSERT_EQ(p.labels.size(), 2u);
    EXPECT_EQ(p.labels[0], (pch2::Pch2Label{{1, 1, 3}, T{"xyz"}}));
    EXPECT_EQ(p.labels[1], (pch2::Pch2Label{{1, 2, 0}, T{"ok"}}));

    // A block that runs past the payload is refused.
    BitWriter past;
    past.put({{1, 2}, {1, 8}, {1, 8}, {40, 8}}).put({{1, 8}, {3, 8}, {0, 8}});
    EXPECT_EQ(read_error(FileBuilder().section(0x5B, past)), "section ends inside a field");
}

TEST(Pch2Sections, StepSequencerLabelBlocksAreNotRecords) {
    BitWriter w;
    w.put({{1, 2}, {2, 8}});
    w.put({{1, 8}, {6, 8}}).put({{1, 8}, {4, 8}, {0, 8}}).text("abc");
    w.put({{2, 8}, {6, 8}}).put({{1, 8}, {4, 8}, {0, 8}}).text("abc");
    FileBuilder f;
    // Both label blocks below hold the same record bytes, so the module type alone decides: type
    // 145 gives no label, type 194 does.
    f.section(0x4A, module_list(1, {{.type = 145, .index = 1}, {.type = 194, .index = 2}}));
    f.section(0x5B, w);
    pch2::Pch2 p = read_ok(f);
    ASSERT_EQ(p.labels.size(), 1u);
    EXPECT_EQ(p.labels[0].target, (Pch2Target{1, 2, 0}));
}

TEST(Pch2Sections, ControllerAssignments) {
    BitWriter w;
    w.put(2, 7);
    w.put({{7, 7}, {2, 2}, {2, 8}, {0, 7}});
    w.put({{127, 7}, {0, 2}, {255, 8}, {127, 7}});
    pch2::Pch2 p = read_ok(FileBuilder().section(0x60, w));
    ASSERT_EQ(p.controllers.size(), 2u);
    EXPECT_EQ(p.controllers[0], (pch2::Pch2Ctrl{7, {2, 2, 0}}));
    EXPECT_EQ(p.controllers[1], (pch2::Pch2Ctrl{127, {0, 255, 127}}));
}

TEST(Pch2Sections, KnobAssignmentsAreNumberedByListPosition) {
    BitWriter w;
    w.put(3, 16);
    w.put(0, 1);
    // A set flag bit is followed by area, module, two further bits that the result does not carry,
    // and parameter; an unassigned knob takes the flag bit alone. The middle entry of three is
    // thus knob 1, counted from 0.
    w.put({{1, 1}, {1, 2}, {12, 8}, {3, 2}, {9, 7}});
    w.put(0, 1);
    pch2::Pch2 p = read_ok(FileBuilder().section(0x62, w));
    ASSERT_EQ(p.knobs.size(), 1u);
    EXPECT_EQ(p.knobs[0], (pch2::Pch2Knob{1, {1, 12, 9}}));
}

TEST(Pch2Sections, MorphBlocksCarryTheirVariationNumber) {
    BitWriter w;
    w.put({{2, 8}, {8, 4}, {0, 16}});
    w.put({{0, 4}, {3, 4}}).put(0, 32).put(0, 24).put(2, 8);
    // Area, module, parameter, a four-bit number and the range: 0xEC is 236, and as a signed byte
    // that is 236 - 256 = -20.
    w.put({{1, 2}, {5, 8}, {9, 7}, {7, 4}, {0xEC, 8}}); // range -20
    w.put({{0, 2}, {6, 8}, {1, 7}, {0, 4}, {127, 8}});
    w.put({{0, 4}, {4, 4}}).put(0, 32).put(0, 24).put(0, 8);
    pch2::Pch2 p = read_ok(FileBuilder().section(0x65, w));
    // Variation 4 has a count of 0 and adds nothing. Both entries carry the 3 written in their
    // block, not its list position 0.
    ASSERT_EQ(p.morphs.size(), 2u);
    EXPECT_EQ(p.morphs[0], (pch2::Pch2Morph{3, {1, 5, 9}, 7, -20}));
    EXPECT_EQ(p.morphs[1], (pch2::Pch2Morph{3, {0, 6, 1}, 0, 127}));
}
