/*
 * Guards the built-in table as a whole. Row by row it must agree with kind_table, which shares its
 * index. The totals of kinds, knobs, mappings, scalings and retired inputs are fixed, so adding or
 * changing a row can mean updating the numbers here.
 */
#include "rovivev/spec/table.hpp"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

using namespace rovivev::spec;

TEST(SpecTable, HoldsEveryKindInOrder) {
    auto table = built_in_table();
    ASSERT_EQ(table.size(), built_in_count);
    std::set<int> legacy_types;
    int legacy = 0, kel = 0, custom = 0, faust = 0;
    for (std::size_t i = 0; i < table.size(); ++i) {
        const Spec& s = *table[i];
        const KindRow& row = kind_table[i];
        EXPECT_EQ(s.kind, row.kind);
        EXPECT_EQ(s.category, row.category) << s.kind;
        // A negative legacy_type in the row means not legacy; the Spec then stores 0, so the flag
        // and not the number tells the two apart.
        EXPECT_EQ(s.legacy, row.legacy_type >= 0) << s.kind;
        EXPECT_EQ(s.legacy_type, row.legacy_type >= 0 ? row.legacy_type : 0) << s.kind;
        if (s.legacy) {
            ++legacy;
            // insert reports false for a number already seen, so two kinds cannot share a legacy
            // type.
            EXPECT_TRUE(legacy_types.insert(s.legacy_type).second) << s.kind;
        }
        kel += s.kind.starts_with("kel/");
        custom += s.kind.starts_with("custom/");
        faust += s.kind.starts_with("faust/");
    }
    EXPECT_EQ(legacy, 165);
    EXPECT_EQ(kel, 42);
    EXPECT_EQ(custom, 27);
    EXPECT_EQ(faust, 3);
}

TEST(SpecTable, KnobMappingAndScalingCounts) {
    std::map<Mapping::Kind, int> mappings;
    std::map<Scaling, int> scalings;
    int knobs = 0, retired = 0, hidden = 0;
    for (const Spec* s : built_in_table()) {
        for (const ParamSpec& p : s->params) {
            ++knobs;
            ++mappings[p.mapping.kind];
            ++scalings[p.scaling];
            EXPECT_LE(p.min, p.max) << s->kind << " " << p.name;
        }
        for (const PortSpec& in : s->inputs) {
            retired += in.retired.has_value();
            hidden += in.hidden;
        }
    }
    EXPECT_EQ(knobs, 1201);
    // The six mapping counts and the four scaling counts each add up to the 1201 knobs, so a new
    // knob moves one number in either group as well as the total.
    EXPECT_EQ(mappings[Mapping::Kind::direct], 202);
    EXPECT_EQ(mappings[Mapping::Kind::plain], 563);
    EXPECT_EQ(mappings[Mapping::Kind::range], 4);
    EXPECT_EQ(mappings[Mapping::Kind::pitch], 6);
    EXPECT_EQ(mappings[Mapping::Kind::fraction], 68);
    EXPECT_EQ(mappings[Mapping::Kind::legacy], 358);
    EXPECT_EQ(scalings[Scaling::linear], 590);
    EXPECT_EQ(scalings[Scaling::exponential], 22);
    EXPECT_EQ(scalings[Scaling::time], 18);
    EXPECT_EQ(scalings[Scaling::stepped], 571);
    EXPECT_EQ(retired, 29);
    EXPECT_EQ(hidden, 0);
}
