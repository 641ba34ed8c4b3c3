#include "rovivev/g2types.hpp"
#include "rovivev/manifest.hpp"

#include <gtest/gtest.h>

using namespace rovivev;

TEST(G2Types, LookupByTypeNumber) {
    auto first = g2types::g2_type(1);
    ASSERT_TRUE(first.has_value());
    EXPECT_EQ(first->row.name, "Keyboard");
    EXPECT_EQ(first->position, 0u);
    auto last = g2types::g2_type(208);
    ASSERT_TRUE(last.has_value());
    EXPECT_EQ(last->row.name, "RndPattern");
    EXPECT_EQ(last->position, 165u);
    auto name = g2types::g2_type(126);
    ASSERT_TRUE(name.has_value());
    EXPECT_TRUE(name->row.is_label());
    EXPECT_EQ(name->row.height, 1);
    for (int id : {0, 2, 6, 10, 35, 135, 138, 201, 207, 209, 255})
        EXPECT_FALSE(g2types::g2_type(static_cast<std::uint8_t>(id)).has_value()) << id;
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
        const spec::Spec* s = manifest::built_in(t.name);
        if (t.is_label() || s == nullptr)
            continue;
        EXPECT_TRUE(s->legacy) << t.name;
        EXPECT_EQ(s->legacy_type, t.id) << t.name;
        EXPECT_EQ(s->inputs.size(), t.inputs) << t.name;
        EXPECT_EQ(s->outputs.size(), t.outputs) << t.name;
        EXPECT_EQ(s->params.size(), t.params) << t.name;
        EXPECT_EQ(s->modes.size(), t.modes) << t.name;
    }
}
