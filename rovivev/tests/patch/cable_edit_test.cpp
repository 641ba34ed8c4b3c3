/*
 * Checks how cables are added, moved, scaled and spliced in a Patch. Each edit either succeeds or
 * is refused, and the tests compare the whole cable list as well as the result, because a refused
 * edit must leave the list as it was and a successful one must keep the order of the others.
 * Module ids, port indices and areas come from the small patch that SetUp builds; the splice tests
 * replace it with modules chosen for their mono, stereo and logic ports.
 */
#include "fixtures.hpp"

#include "rovivev/patch/patch.hpp"

#include <gtest/gtest.h>

#include <limits>

using namespace rovivev::patch;

namespace {

class CableEdit : public ::testing::Test {
protected:
    fixtures::Standard fixture;
    Patch p;

    void SetUp() override {
        using fixtures::port;
        // The lists are inputs, then outputs. The kinds differ in which sides they have, and
        // test/Gate has logic ports only, which is what the splice rules below depend on.
        fixture.specs.add("test/Stereo", {}, {port("L"), port("R")}, {});
        fixture.specs.add("test/StereoFx", {port("L"), port("R")}, {port("L"), port("R")}, {});
        fixture.specs.add("test/MonoOut", {port("L"), port("R")}, {port("Out")}, {});
        fixture.specs.add("test/Mono", {}, {port("Out")}, {});
        fixture.specs.add("test/Gate", {port("Gate", rovivev::spec::logic)},
                          {port("Out", rovivev::spec::logic)}, {});
        // Three voice modules, one in the FX area, and one whose kind is not registered, so that
        // lookups without a spec are covered too.
        p.modules = {ModuleInst{.kind = "kel/VCO", .id = 5},
                     ModuleInst{.kind = "kel/Mixer", .id = 7},
                     ModuleInst{.kind = "kel/Mixer", .id = 9},
                     ModuleInst{.kind = "kel/Mixer", .id = 257, .area = Area::fx},
                     ModuleInst{.kind = "gone/Kind", .id = 11}};
    }

    // from_input marks a cable that starts at an input instead of an output, so fp then counts
    // among the inputs of the source module.
    static CableSpec cable(std::uint32_t from, std::uint64_t fp, std::uint32_t to, std::uint64_t tp,
                           bool from_input = false) {
        return CableSpec{
            .from = from, .from_port = fp, .to = to, .to_port = tp, .from_input = from_input};
    }
    // Turns the result into a single string, so one table column can hold both success and the
    // reason for a refusal.
    std::string connect(const CableSpec& c) {
        auto r = p.connect(c);
        return r ? "ok" : std::string(r.error());
    }
};

} // namespace

// The rows share one patch and depend on their order: "already connected" only appears because an
// earlier row made that cable. The row from 99 to 257 would break two rules and shows that a
// missing module is reported before a clash of areas.
TEST_F(CableEdit, ConnectChecksInOrder) {
    struct Case {
        CableSpec cable;
        const char* expected;
    } cases[] = {
        {cable(5, 0, 99, 0), "no such module"},
        {cable(99, 0, 257, 0), "no such module"},
        {cable(5, 0, 257, 0), "the voice and FX areas don't connect"},
        {CableSpec::to_knob(5, 0, 7, 2, 1), "no such port"},
        {CableSpec::to_knob(5, 1, 7, 1, 1), "no such port"},
        {CableSpec::to_knob(5, 0, 11, 0, 1), "no such port"}, // no spec, no knobs
        {cable(5, 0, 7, 2), "no such port"},
        {cable(7, 0, 5, 3), "no such port"}, // a retired input
        {cable(5, 1, 7, 0), "no such port"},
        {cable(5, 4, 7, 0, true), "no such port"},
        {cable(5, 0, 5, 0, true), "a port can't feed itself"},
        {cable(5, 0, 5, 0), "ok"}, // an output into its own module
        {cable(5, 0, 5, 1, true), "ok"},
        {CableSpec::to_knob(5, 0, 7, 1, 1), "ok"},
        {cable(5, 0, 7, 1), "ok"}, // the same ends into an input are another cable
        {cable(5, 0, 7, 1), "already connected"},
        {cable(7, 0, 9, 1, true), "ok"},
        {cable(9, 1, 7, 0, true), "already connected"}, // the reverse of an input cable
        {cable(9, 0, 7, 0), "ok"},
        {cable(5, 0, 11, 0), "no such port"}, // no spec: no inputs either
        {CableSpec{.from = 5, .to = 9, .amount = std::numeric_limits<float>::quiet_NaN()},
         "the amount is not a finite number"},
        {CableSpec{.from = 5, .to = 9, .amount = 7.5f}, "ok"}, // stored as given
    };
    for (const Case& c : cases) {
        std::size_t before = p.cables.size();
        std::string r = connect(c.cable);
        EXPECT_EQ(r, c.expected) << c.cable.from << "." << c.cable.from_port << " -> " << c.cable.to
                                 << "." << c.cable.to_port;
        // An accepted cable adds exactly one entry and a refused one adds none.
        EXPECT_EQ(p.cables.size(), before + (r == "ok" ? 1 : 0));
    }
    // connect keeps an amount of 7.5, although set_amount and to_knob limit theirs to 4.
    EXPECT_EQ(p.cables.back().amount, 7.5f);
}

TEST_F(CableEdit, MoveCableKeepsItsPlace) {
    p.cables = {cable(5, 0, 7, 0), cable(5, 0, 9, 0), cable(5, 0, 9, 1)};
    // Cable 1 already ends at this input. The call succeeds but returns false for "nothing
    // changed", so the result has to be tested twice: once for success and once for its value.
    auto moved = p.move_cable(1, 9, Destination::to_input(0));
    ASSERT_TRUE(moved);
    EXPECT_FALSE(*moved);

    auto r = p.move_cable(1, 7, Destination::to_knob(1));
    ASSERT_TRUE(r);
    EXPECT_TRUE(*r);
    // The cable changes in place at index 1 and is not removed and appended, so indices held for
    // the other cables stay valid.
    EXPECT_EQ(p.cables[1], CableSpec::to_knob(5, 0, 7, 1, 1.0f));

    std::vector<CableSpec> before = p.cables;
    // Moving cable 2 to this input would make it equal to cable 0, so it is refused.
    auto refused = p.move_cable(2, 7, Destination::to_input(0));
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), "already connected");
    EXPECT_EQ(p.cables, before);
    // Index 3 is one past the last cable.
    EXPECT_EQ(p.move_cable(3, 7, Destination::to_input(0)).error(), "no such cable");
    EXPECT_EQ(p.move_cable(0, 257, Destination::to_input(0)).error(),
              "the voice and FX areas don't connect");
    EXPECT_EQ(p.cables, before);
}

TEST_F(CableEdit, AmountsAndKnobCables) {
    p.cables = {cable(5, 0, 7, 0)};
    EXPECT_TRUE(p.set_amount(0, 7.5f));
    // Amounts are limited to -4 to 4, so 7.5 becomes 4 and -9 becomes -4.
    EXPECT_EQ(p.cables[0].amount, 4.0f);
    EXPECT_TRUE(p.set_amount(0, -9.0f));
    EXPECT_EQ(p.cables[0].amount, -4.0f);
    EXPECT_FALSE(p.set_amount(1, 0.5f));
    // Values that are not finite are refused instead of limited, and the last good amount stays.
    EXPECT_FALSE(p.set_amount(0, std::numeric_limits<float>::quiet_NaN()));
    EXPECT_FALSE(p.set_amount(0, std::numeric_limits<float>::infinity()));
    EXPECT_EQ(p.cables[0].amount, -4.0f);

    CableSpec k = CableSpec::to_knob(1, 2, 3, 4, 5.0f);
    // A cable to a knob carries 9999 as its port and the knob's index in to_param. to_knob also
    // limits the amount, here from 5 to 4.
    EXPECT_EQ(
        k,
        (CableSpec{
            .from = 1, .from_port = 2, .to = 3, .to_port = 9999, .to_param = 4, .amount = 4.0f}));
    // to_knob returns a cable, not a result, so it can't refuse a NaN; it makes the amount 0.
    EXPECT_EQ(CableSpec::to_knob(1, 2, 3, 4, std::numeric_limits<float>::quiet_NaN()).amount, 0.0f);
}

// splice_plan(module, target) works out how an uncabled module could be inserted behind the
// target's outputs, with one step per audio lane, and gives nullopt when it can't. It only plans;
// splice makes the change.
TEST_F(CableEdit, SplicePlans) {
    p.modules = {ModuleInst{.kind = "test/Stereo", .id = 1},
                 ModuleInst{.kind = "test/StereoFx", .id = 2},
                 ModuleInst{.kind = "test/MonoOut", .id = 3},
                 ModuleInst{.kind = "kel/Mixer", .id = 4},
                 ModuleInst{.kind = "test/Mono", .id = 5},
                 ModuleInst{.kind = "test/Gate", .id = 6},
                 ModuleInst{.kind = "kel/Mixer", .id = 257, .area = Area::fx}};
    p.cables = {cable(1, 0, 4, 0), cable(1, 1, 4, 1), cable(5, 0, 4, 0)};
    using Plan = std::optional<std::vector<SpliceStep>>;
    EXPECT_EQ(p.splice_plan(2, 1), (Plan{{{0, 0, 0}, {1, 1, 1}}}));
    // The module has a single output, so only the left lane goes through it.
    EXPECT_EQ(p.splice_plan(3, 1), (Plan{{{0, 0, 0}}}));
    EXPECT_EQ(p.splice_plan(2, 5), (Plan{{{0, 0, 0}}})); // a mono source
    EXPECT_EQ(p.splice_plan(2, 2), std::nullopt);
    EXPECT_EQ(p.splice_plan(4, 1), std::nullopt);   // the module has cables
    EXPECT_EQ(p.splice_plan(257, 1), std::nullopt); // the other area
    EXPECT_EQ(p.splice_plan(2, 3), std::nullopt);   // no cable leaves the target
    EXPECT_EQ(p.splice_plan(6, 1), std::nullopt);   // no audio lane through a gate module
    EXPECT_EQ(p.splice_plan(2, 99), std::nullopt);

    // Only the right output cabled: the lane pairs by side.
    Patch q = p;
    // A lone right cable must not slide over to the left lane: the step has to name port 1, not
    // the first free port.
    q.cables = {cable(1, 1, 4, 1)};
    EXPECT_EQ(q.splice_plan(2, 1), (Plan{{{1, 1, 1}}}));
}

TEST_F(CableEdit, SpliceRewiresTheTargetOutputs) {
    p.modules = {ModuleInst{.kind = "test/Stereo", .id = 1},
                 ModuleInst{.kind = "test/StereoFx", .id = 2},
                 ModuleInst{.kind = "kel/Mixer", .id = 4}};
    CableSpec coloured = cable(1, 0, 4, 0);
    coloured.color = 3;
    coloured.amount = 0.5f;
    p.cables = {coloured, CableSpec::to_knob(1, 1, 4, 1, 0.25f)};
    // The cables that left module 1 now leave module 2 at the same index, with colour, amount and
    // knob target kept. The new cables from 1 to 2 follow at the end, one per lane.
    ASSERT_TRUE(p.splice(2, 1));
    CableSpec from_fx = coloured;
    from_fx.from = 2;
    CableSpec knob = CableSpec::to_knob(2, 1, 4, 1, 0.25f);
    EXPECT_EQ(p.cables,
              (std::vector<CableSpec>{from_fx, knob, cable(1, 0, 2, 0), cable(1, 1, 2, 1)}));
    EXPECT_FALSE(p.splice(2, 1)); // now it has cables
}
