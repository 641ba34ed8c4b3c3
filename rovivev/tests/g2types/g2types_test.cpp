/*
 * Checks the table of G2 module types by itself and then against the built-in specs. Lookup goes
 * by type number, which has gaps, while position is the row's index in types(). The second test
 * joins each row except the label to its spec by name and compares numbers and counts.
 */
#include "rovivev/g2types.hpp"
#include "rovivev/manifest.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

using namespace rovivev;

TEST(G2Types, LookupByTypeNumber) {
    auto first = g2types::g2_type(1);
    ASSERT_TRUE(first.has_value());
    EXPECT_EQ(first->row.name, "Keyboard");
    EXPECT_EQ(first->position, 0u);
    auto last = g2types::g2_type(208);
    ASSERT_TRUE(last.has_value());
    EXPECT_EQ(last->row.name, "RndPattern");
    // Rows are counted from 0, so the last of 166 has position 165.
    EXPECT_EQ(last->position, 165u);
    auto name = g2types::g2_type(126);
    ASSERT_TRUE(name.has_value());
    EXPECT_TRUE(name->row.is_label());
    EXPECT_EQ(name->row.height, 1);
    EXPECT_EQ(g2types::types().size(), 166u);
    // Exactly these numbers have no row.
    std::vector<int> missing = {0,   2,   6,   10,  11,  14,  16,  35,  37,  39,  56,
                                65,  67,  70,  73,  77,  80,  93,  95,  99,  101, 104,
                                107, 109, 110, 111, 120, 122, 129, 133, 135, 136, 137,
                                138, 151, 153, 155, 166, 168, 191, 201, 203, 207};
    for (int id = 209; id <= 255; ++id)
        missing.push_back(id);
    // The counter is an int because a std::uint8_t would wrap from 255 to 0 and the loop would not
    // end.
    for (int id = 0; id <= 255; ++id) {
        const bool absent = std::find(missing.begin(), missing.end(), id) != missing.end();
        EXPECT_EQ(g2types::g2_type(static_cast<std::uint8_t>(id)).has_value(), !absent) << id;
    }
    int labels = 0, with_on = 0;
    for (const g2types::G2Type& t : g2types::types()) {
        labels += t.is_label() ? 1 : 0;
        with_on += t.has_on ? 1 : 0;
    }
    EXPECT_EQ(labels, 1);
    EXPECT_EQ(with_on, 60);
}

TEST(G2Types, RowsAgreeWithTheSpecTable) {
    for (const g2types::G2Type& t : g2types::types()) {
        if (t.is_label())
            continue;
        const spec::Spec* s = manifest::built_in(t.name);
        ASSERT_NE(s, nullptr) << t.name;
        EXPECT_TRUE(s->legacy) << t.name;
        EXPECT_EQ(s->legacy_type, t.id) << t.name;
        EXPECT_EQ(s->inputs.size(), t.inputs) << t.name;
        EXPECT_EQ(s->outputs.size(), t.outputs) << t.name;
        EXPECT_EQ(s->params.size(), t.params) << t.name;
        EXPECT_EQ(s->modes.size(), t.modes) << t.name;
        EXPECT_GT(t.height, 1) << t.name;
        if (t.has_on) {
            // Has to stop the test before on_param is used as an index below.
            ASSERT_LT(t.on_param, s->params.size()) << t.name;
            EXPECT_EQ(s->params[t.on_param].name, t.name == "RndClkA" ? "Active" : "On") << t.name;
        }
    }
}
