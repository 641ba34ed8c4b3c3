// The playing engine flattens composites before it builds its graphs.
#include "synth/patches.hpp"
#include "synth/recorder.hpp"

#include <gtest/gtest.h>

using namespace rovivev;
using namespace rovivev::testkit;
using composite::CompositeDef;
using patch::ModuleInst;

namespace {

// Inner holds a level of 0.125; Outer holds a level of 0.25 fed by an instance
// of Inner, and shows both levels' knobs.
CompositeDef outer() {
    CompositeDef inner;
    inner.name = "Inner";
    inner.modules = {ModuleInst{.kind = "test/CompLevel", .id = 1, .params = {0.125f}}};
    inner.outputs = {{"Out", {1, 0}}};
    inner.params = {{"Level", 1, 0}};

    CompositeDef d;
    d.name = "Outer";
    d.modules = {ModuleInst{.kind = "test/CompLevel", .id = 1, .params = {0.25f}},
                 ModuleInst{.kind = "composite/Inner", .id = 2}};
    d.cables = {patch::CableSpec{.from = 2, .from_port = 0, .to = 1, .to_port = 0}};
    d.outputs = {{"Out", {1, 0}}};
    d.params = {{"Outer level", 1, 0}, {"Inner level", 2, 0}};
    d.composites = {inner};
    return d;
}

} // namespace

TEST(CompositeSynth, NestedCompositesPlay) {
    Kind level{FixtureSpec("test/CompLevel", 1, 1, 1)};
    Kind out{FixtureSpec("test/CompOut", 2, 0), {.role = module::output}};
    PatchText t;
    t.module(10, "composite/Outer")
        .module(20, "test/CompOut")
        .cable(10, 0, 20, 0)
        .cable(10, 0, 20, 1);
    t.p.composites = {outer()};
    Synth s = build(t.p, 1);
    EXPECT_TRUE(s.warnings.empty()) << s.warnings[0];
    EXPECT_FALSE(s.place(10));
    Outputs o(16);
    o.render(s, 16);
    EXPECT_FLOAT_EQ(o.channels[0][15], 0.375f);
    EXPECT_FLOAT_EQ(o.channels[1][15], 0.375f);

    // The composite's knobs reach the inner knobs, two levels down included.
    s.set_param(10, 1, 0.5f);
    s.set_param(10, 0, 0.0f);
    o.render(s, 16);
    EXPECT_FLOAT_EQ(o.channels[0][15], 0.5f);
}
