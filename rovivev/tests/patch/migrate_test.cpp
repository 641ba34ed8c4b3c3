/*
 * Tests the steps that bring older patches up to date: giving compiled module kinds their new
 * names, turning cables into retired inputs into cables to knobs, and folding depth knobs into
 * cable amounts. Most tests build a small patch by hand, run one step and compare cables, knobs
 * and variations. Reading from JSON is then shown to run the steps on the patch and on its nested
 * definitions. The last test runs the three in a row on a patch that needs none of them and
 * expects no change.
 */
#include "fixtures.hpp"

#include "rovivev/patch/patch.hpp"

#include <gtest/gtest.h>

#include <cmath>

using namespace rovivev::patch;

namespace {

class Migrate : public ::testing::Test {
protected:
    fixtures::Standard fixture;
};

CableSpec cable(std::uint32_t from, std::uint64_t from_port, std::uint32_t to,
                std::uint64_t to_port, float amount = 1.0f) {
    return CableSpec{
        .from = from, .from_port = from_port, .to = to, .to_port = to_port, .amount = amount};
}

// A cable that starts at a module's input jack and passes on what arrives there; the second
// argument therefore counts inputs, not outputs.
CableSpec tap(std::uint32_t from, std::uint64_t input, std::uint32_t to, std::uint64_t to_port,
              float amount = 1.0f) {
    CableSpec c = cable(from, input, to, to_port, amount);
    c.from_input = true;
    return c;
}

ModuleInst svf(std::uint32_t id, float fm) {
    return ModuleInst{.kind = "kel/SVF", .id = id, .params = {1000.0f, 0.0f, 0.0f, fm}};
}

// Values go by knob position. A list that is empty or too short leaves the remaining knobs at
// their defaults.
ModuleInst vco(std::uint32_t id, std::vector<float> params) {
    return ModuleInst{.kind = "kel/VCO", .id = id, .params = std::move(params)};
}

} // namespace

TEST_F(Migrate, RetiredInputsBecomeKnobCables) {
    // The worked examples, computed the way the conversion does, in floats.
    const float ln2 = 0.6931472f;
    // One octave is ln 2 / ln 1000, about 0.1003, of the Freq knob's logarithmic range from 20 to
    // 20000. Times the depth of 0.5 and the factor 10 this gives about 0.5017.
    float svf_amount = 0.5f * (1.0f * ln2 / std::log(20000.0f / 20.0f)) * 10.0f;
    EXPECT_NEAR(svf_amount, 0.501716673f, 1e-7f);

    Patch p;
    p.modules = {vco(1, {}), svf(2, 0.5f)};
    p.cables = {cable(1, 0, 2, 2)};
    p.retire_inputs();
    // This compares floats exactly, so the expected amount has to be computed with the same
    // operations in the same order as in the conversion.
    EXPECT_EQ(p.cables, std::vector<CableSpec>{CableSpec::to_knob(1, 0, 2, 0, svf_amount)});

    struct Case {
        float pwm_knob;
        float amount;
        float expected;
    } cases[] = {
        {1.0f, 1.0f, 0.9375f}, // 10 * 0.09 / 0.96
        {0.0f, 1.0f, 0.0f},    // a depth knob at 0
        {1.0f, 9.0f, 4.0f},    // clamped
        {1.0f, -9.0f, -4.0f},
    };
    for (const Case& c : cases) {
        Patch q;
        // The last value is knob 5, the depth of the retired PWM input. At depth 1 an amount of 9
        // would become 8.4375, which is limited to 4.
        q.modules = {vco(1, {0, 0, 1, 1, 0.5f, c.pwm_knob}), vco(2, {})};
        q.cables = {cable(2, 0, 1, 3, c.amount)};
        q.retire_inputs();
        ASSERT_EQ(q.cables.size(), 1u);
        EXPECT_EQ(q.cables[0].to_param, std::optional<std::uint64_t>(4));
        // A cable to a knob carries the knob's index in to_param and this fixed marker in place of
        // an input number.
        EXPECT_EQ(q.cables[0].to_port, knob_port);
        EXPECT_FLOAT_EQ(q.cables[0].amount, c.expected) << c.pwm_knob << " " << c.amount;
    }
}

TEST_F(Migrate, PresentValuesComeFromTheActiveVariation) {
    Patch p;
    p.modules = {vco(1, {}), svf(2, 0.0f)};
    p.cables = {cable(1, 0, 2, 2)};
    Variation v;
    // Module 2 itself stores 0 for its FM depth, which would make the amount 0. The active
    // variation's 0.5 must win, giving the same result as a stored 0.5.
    v.params = {{2, 3, 0.5f}};
    p.variations = {Variation{}, v};
    p.active_variation = 1;
    // Copied before the conversion, because the second half needs the cable still going into the
    // retired input.
    Patch unstored = p;
    p.retire_inputs();
    EXPECT_NEAR(p.cables[0].amount, 0.501716673f, 1e-7f);

    // An entry for a knob the module holds no value for is skipped: the knob
    // stands at its default, as without the entry.
    unstored.modules[1].params.pop_back();
    Patch plain = unstored;
    plain.variations = {Variation{}, Variation{}};
    unstored.retire_inputs();
    plain.retire_inputs();
    EXPECT_EQ(unstored.cables, plain.cables);
}

TEST_F(Migrate, CablesIntoOneRetiredInputMerge) {
    Patch p;
    p.modules = {vco(1, {0, 0, 1, 1, 0.5f, 1.0f}), vco(2, {})};
    // The first and third cables go to the same retired input from the same output. The one
    // between them already goes to another knob and must be neither merged nor changed.
    p.cables = {cable(2, 0, 1, 3, 3.0f), CableSpec::to_knob(2, 0, 1, 0, 1.0f),
                cable(2, 0, 1, 3, 2.0f)};
    p.retire_inputs();
    // The merged cable takes the place of the first one, so the untouched cable comes second.
    ASSERT_EQ(p.cables.size(), 2u);
    EXPECT_EQ(p.cables[0].to_param, std::optional<std::uint64_t>(4));
    EXPECT_FLOAT_EQ(p.cables[0].amount, 4.0f); // 2.8125 + 1.875, limited
    EXPECT_EQ(p.cables[1], CableSpec::to_knob(2, 0, 1, 0, 1.0f));
}

TEST_F(Migrate, CablesTappingARetiredInput) {
    Patch p;
    p.modules = {vco(1, {0, 0, 1, 1, 0.5f, 1.0f}), vco(2, {}), vco(3, {})};
    // Cable 1 taps input 3 of module 1, which module 2 feeds: it now starts at
    // module 2's output. Cable 2 taps module 3's input 3, which nothing feeds.
    p.cables = {cable(2, 0, 1, 3), tap(1, 3, 3, 0, 0.5f), tap(3, 3, 1, 2)};
    p.retire_inputs();
    ASSERT_EQ(p.cables.size(), 2u);
    EXPECT_EQ(p.cables[0].to_param, std::optional<std::uint64_t>(4));
    // The third cable is gone: it tapped a jack that carried no signal, so there is no output it
    // could start from.
    EXPECT_EQ(p.cables[1], cable(2, 0, 3, 0, 0.5f));
}

TEST_F(Migrate, TappingCyclesEnd) {
    Patch p;
    p.modules = {vco(1, {}), vco(2, {})};
    // Each retired input is fed only by a cable tapping the other one.
    p.cables = {tap(1, 3, 2, 3), tap(2, 3, 1, 3)};
    p.retire_inputs();
    // The point is that the call returns at all. The resulting cables are not fixed, except that
    // none may be added.
    EXPECT_LE(p.cables.size(), 2u);
}

TEST_F(Migrate, DepthKnobsFoldIntoCableAmounts) {
    Patch p;
    p.modules = {vco(1, {0, 0, 1, 0.5f, 0.5f, 0}), vco(2, {})};
    p.cables = {cable(2, 0, 1, 1, 2.0f), tap(1, 1, 2, 0, 1.0f)};
    Variation holds;
    // The first variation holds the depth knob and another knob; the second holds neither. Only
    // the entry for the depth knob may change, and none may be created.
    holds.params = {{1, 3, 0.5f}, {1, 2, 0.25f}};
    p.variations = {holds, Variation{}};
    p.retire_depths();
    // The incoming cable is multiplied by the depth, 2 * 0.5 = 1, and the knob goes to 1, so the
    // module hears the same level.
    EXPECT_FLOAT_EQ(p.cables[0].amount, 1.0f);
    // The jack now carries half of what it did, so the cable tapping it is divided by the depth, 1
    // / 0.5 = 2, to pass on the same signal.
    EXPECT_FLOAT_EQ(p.cables[1].amount, 2.0f);
    EXPECT_FLOAT_EQ(p.modules[0].params[3], 1.0f);
    EXPECT_EQ(p.variations[0].params, (std::vector<ParamValue>{{1, 3, 1.0f}, {1, 2, 0.25f}}));
    EXPECT_TRUE(p.variations[1].params.empty());

    // With the knob at 0 a cable tapping the jack would be divided by zero:
    // nothing of that input changes.
    Patch q;
    q.modules = {vco(1, {0, 0, 1, 0.0f, 0.5f, 0}), vco(2, {})};
    q.cables = {cable(2, 0, 1, 1, 2.0f), tap(1, 1, 2, 0)};
    Patch before = q;
    q.retire_depths();
    EXPECT_EQ(q, before);

    // Without a stored value the knob stands at its default, whatever the
    // active variation holds for it: nothing to fold.
    Patch r;
    r.modules = {vco(1, {}), vco(2, {})};
    r.cables = {cable(2, 0, 1, 1, 2.0f)};
    // Differs from retiring inputs, where the active variation's value is used when the module
    // stores one.
    r.variations = {Variation{.params = {{1, 3, 0.5f}}}};
    before = r;
    r.retire_depths();
    EXPECT_EQ(r, before);
}

TEST_F(Migrate, RenamingCompiledKinds) {
    struct Case {
        const char* kind;
        const char* expected;
    } cases[] = {
        {"native/EQ", "native/Kelvane/EQ"},
        {"faust/EQ", "native/Kelvane/EQ"},
        {"native/Kelvane/EQ", "native/Kelvane/EQ"},
        {"native/Comp", "native/Comp"}, // two makers offer it
        {"native/Gone", "native/Gone"},
        {"kel/EQ", "kel/EQ"},
    };
    for (const Case& c : cases) {
        Patch p;
        // Each case gets a patch of its own with one module, so only the kind and the catalogue
        // decide the result.
        p.modules = {ModuleInst{.kind = c.kind, .id = 1}};
        p.rename_compiled();
        EXPECT_EQ(p.modules[0].kind, c.expected) << c.kind;
    }
}

TEST_F(Migrate, FromJsonMigratesDefinitionsAndThePatch) {
    auto r = Patch::from_json(R"({
      "modules": [{"kind": "native/EQ", "id": 1},
                  {"kind": "kel/VCO", "id": 2, "params": [0, 0, 1, 1, 0.5, 1]},
                  {"kind": "composite/Pad", "id": 3}],
      "cables": [{"from": 1, "from_port": 0, "to": 2, "to_port": 3}],
      "composites": [{"name": "Pad",
        "modules": [{"kind": "native/EQ", "id": 1},
                    {"kind": "kel/VCO", "id": 2, "params": [0, 0, 1, 0.5, 0.5, 1]},
                    {"kind": "kel/VCO", "id": 3, "params": [0, 0, 1, 0.5, 0.5, 1]}],
        "cables": [{"from": 1, "from_port": 0, "to": 2, "to_port": 3},
                   {"from": 1, "from_port": 0, "to": 2, "to_port": 1, "amount": 2},
                   {"from": 1, "from_port": 0, "to": 3, "to_port": 1, "amount": 2}],
        "inputs": [{"name": "FM", "to": [[3, 1]]}],
        "composites": [{"name": "Deep", "modules": [{"kind": "native/EQ", "id": 1}]}]}]})");
    ASSERT_TRUE(r) << r.error().text;
    const Patch& p = *r;
    EXPECT_EQ(p.modules[0].kind, "native/Kelvane/EQ");
    // The cable gives no amount and counts as 1; with the PWM depth at 1 that becomes 0.9375,
    // bound for knob 4.
    EXPECT_EQ(p.cables[0], CableSpec::to_knob(1, 0, 2, 4, 0.9375f));
    const auto& def = p.composites[0];
    EXPECT_EQ(def.modules[0].kind, "native/Kelvane/EQ");
    // Reached only by going down two levels of definitions, so the renaming must recurse.
    EXPECT_EQ(def.composites[0].modules[0].kind, "native/Kelvane/EQ");
    EXPECT_EQ(def.cables[0], CableSpec::to_knob(1, 0, 2, 4, 0.9375f));
    // Inner module 2's depth is folded; module 3's input is exported and stays.
    EXPECT_FLOAT_EQ(def.cables[1].amount, 1.0f);
    EXPECT_FLOAT_EQ(def.modules[1].params[3], 1.0f);
    // Cables from outside the definition can also reach this input. Setting its depth to 1 would
    // make them louder, as their amounts are not adjusted here.
    EXPECT_FLOAT_EQ(def.cables[2].amount, 2.0f);
    EXPECT_FLOAT_EQ(def.modules[2].params[3], 0.5f);
}

TEST_F(Migrate, UpToDatePatchesComeOutUnchanged) {
    Patch p;
    p.modules = {vco(1, {0, 0, 1, 1, 0.5f, 0}), svf(2, 0.25f), ModuleInst{.kind = "x/y", .id = 3}};
    // Covers inputs that are not retired, a cable already going to a knob, a tap into a module
    // whose kind has no spec, and a cable between modules that do not exist. The VCO's FM depth is
    // already 1, and nothing is plugged into a retired input.
    p.cables = {cable(1, 0, 2, 0), CableSpec::to_knob(2, 0, 1, 4, 0.5f), tap(2, 0, 3, 0),
                cable(9, 0, 8, 3)};
    p.variations = {Variation{}};
    Patch before = p;
    p.rename_compiled();
    p.retire_inputs();
    p.retire_depths();
    EXPECT_EQ(p, before);
}
