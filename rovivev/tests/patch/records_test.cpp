/*
 * Checks that a copied patch owns its modules, values and composite definitions outright, and that
 * freshly made records start from fixed defaults.
 */
#include "rovivev/patch/patch.hpp"

#include <gtest/gtest.h>

using namespace rovivev::patch;

TEST(PatchRecords, CopiesShareNothing) {
    Patch a;
    a.modules.push_back(ModuleInst{.kind = "kel/VCO", .id = 1, .params = {0.5f}});
    rovivev::composite::CompositeDef def;
    def.name = "Pad";
    def.modules.push_back(ModuleInst{.kind = "kel/VCO", .id = 1});
    a.composites.push_back(def);
    Patch b = a;
    EXPECT_EQ(a, b);
    // The edits reach a vector inside a module and a module inside a definition, so a copy sharing
    // either level would change `a` as well.
    b.modules[0].params[0] = 0.25f;
    b.composites[0].modules[0].name = "x";
    EXPECT_EQ(a.modules[0].params[0], 0.5f);
    EXPECT_TRUE(a.composites[0].modules[0].name.empty());
    EXPECT_NE(a, b);
}

TEST(PatchRecords, Defaults) {
    PatchSettings s;
    EXPECT_EQ(s.volume, 100);
    EXPECT_TRUE(s.active && s.bend && s.sustain);
    EXPECT_EQ(s.bend_range, 2);
    EXPECT_EQ(s.vibrato_cents, 50);
    EXPECT_EQ(s.vibrato_rate, 64);
    EXPECT_EQ(CableSpec{}.amount, 1.0f);
    EXPECT_EQ(rovivev::composite::CompositeDef{}.category, "custom");
}
