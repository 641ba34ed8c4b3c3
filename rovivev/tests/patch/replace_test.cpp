/*
 * Checks what survives when `Patch::replace_module` swaps a module for another kind in place. The
 * fixture registers two made-up kinds whose names overlap only in part, and the tests build small
 * patches, replace a module and compare the records left over. Ports, knobs and modes are paired
 * by name without regard to case, and ports fall back on their position. Whatever refers to the
 * old module has to follow that pairing or go, while only lost cables enter the returned count.
 */
#include "fixtures.hpp"

#include "rovivev/patch/patch.hpp"

#include <gtest/gtest.h>

using namespace rovivev::patch;
using fixtures::knob;
using fixtures::mode;
using fixtures::port;

namespace {

class Replace : public ::testing::Test {
protected:
    fixtures::Standard fixture;
    // Tests add further specs and still use these pointers afterwards, so the registry has to keep
    // a spec at a fixed address once it is added.
    const rovivev::spec::Spec* a = nullptr;
    const rovivev::spec::Spec* b = nullptr;
    const rovivev::spec::Spec* legacy = nullptr;
    void SetUp() override {
        // `test/B` shares In, Out, Res and Shape with this kind, but in other letter case or at
        // another position, so matching by index alone or by exact spelling would fail.
        a = &fixture.specs.add(
            "test/A", {port("In"), port("Mod"), port("Third")}, {port("Out"), port("Aux")},
            {knob("Cutoff", 0, 1, 0.5f), knob("Res", 0, 1, 0.1f)}, {mode("Shape", 4, 0)});
        // Extra stands before shape and defaults to 1, so a carried mode has to change position
        // while the gap is filled with a default.
        b = &fixture.specs.add("test/B", {port("in"), port("Other"), port("X"), port("Y")},
                               {port("out")}, {knob("RES", 0, 1, 0.2f), knob("Drive", 0, 1, 0.3f)},
                               {mode("Extra", 2, 1), mode("shape", 2, 0)});
        legacy = fixture.specs.find("OscB");
    }
};

} // namespace

TEST_F(Replace, CarriesOverWhatFits) {
    Patch p;
    ModuleInst m{.kind = "test/A", .id = 1, .name = "A1", .params = {0.9f, 0.8f}, .modes = {3}};
    m.set_place(35, 2);
    m.file = "s.wav";
    m.text = "t";
    p.modules = {m, ModuleInst{.kind = "kel/Mixer", .id = 2},
                 ModuleInst{.kind = "kel/Mixer", .id = 3, .name = "B1"}};
    CableSpec into_in{.from = 2, .to = 1, .to_port = 0};
    CableSpec into_third{.from = 2, .to = 1, .to_port = 2};
    CableSpec into_mod{.from = 2, .to = 1, .to_port = 1};   // "Mod" has no counterpart...
    CableSpec from_aux{.from = 1, .from_port = 1, .to = 2}; // ... and neither has "Aux"
    CableSpec into_res = CableSpec::to_knob(2, 0, 1, 1, 0.5f);
    CableSpec into_cutoff = CableSpec::to_knob(2, 0, 1, 0, 0.5f);
    p.cables = {into_in, into_third, into_mod, from_aux, into_res, into_cutoff};
    Variation v;
    // Knob 0 (Cutoff) has no counterpart, so entries for it must vanish here and in the lists
    // below; knob 1 (Res) becomes knob 0. The value of module 2 has to pass through untouched.
    v.params = {{1, 0, 0.4f}, {1, 1, 0.6f}, {2, 0, 1}};
    v.morphs = {{0, 1, 0, 0.1f}, {0, 1, 1, 0.2f}};
    p.variations = {v};
    p.morphs = {{0, 1, 0, 0.4f, 0.5f}, {0, 1, 1, 0.6f, 0.8f}};
    p.knobs = {{1, ParamRef::module(1, 1)}};
    p.controllers = {{1, ParamRef::module(1, 0)}, {2, ParamRef::module(1, 1)}};
    p.labels = {{ParamRef::module(1, 1), {"r"}}};

    // An id that no module has gives no count at all, which a caller can tell from a replacement
    // that dropped 0 cables.
    EXPECT_EQ(p.replace_module(9, *b, std::nullopt), std::nullopt);
    auto dropped = p.replace_module(1, *b, "B");
    ASSERT_TRUE(dropped);
    // "Mod" maps to input 1 by position ("Other" is free); "Aux" has no
    // output 1 to go to; the knob cable into Cutoff has no counterpart.
    EXPECT_EQ(*dropped, 2u);
    const ModuleInst& r = p.modules[0];
    EXPECT_EQ(r.kind, "test/B");
    EXPECT_EQ(r.id, 1u);
    EXPECT_EQ(r.x, std::optional<std::uint16_t>(35));
    // The requested name B is made unique: module 3 already holds B1, so the result is B2.
    EXPECT_EQ(r.name, "B2");
    // Res hands its 0.8 to RES at position 0; Drive has no source and starts at its default 0.3.
    EXPECT_EQ(r.params, (std::vector<float>{0.8f, 0.3f}));
    // Extra takes its default 1. Shape was 3, but the new shape has two values, so 3 is limited to
    // 1.
    EXPECT_EQ(r.modes, (std::vector<std::uint8_t>{1, 1}));
    EXPECT_FALSE(r.file || r.text);
    CableSpec moved_res = into_res;
    moved_res.to_param = 0;
    // Third has no namesake either and stays on input 2 by position, so apart from the knob index
    // the surviving cables equal the originals.
    CableSpec moved_mod = into_mod;
    EXPECT_EQ(p.cables, (std::vector<CableSpec>{into_in, into_third, moved_mod, moved_res}));
    EXPECT_EQ(p.variations[0].params, (std::vector<ParamValue>{{1, 0, 0.6f}, {2, 0, 1}}));
    EXPECT_EQ(p.variations[0].morphs, (std::vector<MorphRange>{{0, 1, 0, 0.2f}}));
    EXPECT_EQ(p.morphs, (std::vector<MorphSpec>{{0, 1, 0, 0.6f, 0.8f}}));
    EXPECT_EQ(p.knobs, (std::vector<KnobAssign>{{1, ParamRef::module(1, 0)}}));
    EXPECT_EQ(p.controllers, (std::vector<CtrlAssign>{{2, ParamRef::module(1, 0)}}));
    EXPECT_EQ(p.labels, (std::vector<ParamLabel>{{ParamRef::module(1, 0), {"r"}}}));
}

TEST_F(Replace, MergedCablesAreNotCounted) {
    fixture.specs.add("test/One", {port("In")}, {port("Out")}, {});
    Patch p;
    p.modules = {ModuleInst{.kind = "test/StereoIn", .id = 1},
                 ModuleInst{.kind = "kel/Mixer", .id = 2}};
    fixture.specs.add("test/StereoIn", {port("In"), port("in")}, {port("Out")}, {});
    // Both inputs are named alike; the second finds "In" taken and has no
    // input 1 to go to, so it is dropped and counted.
    p.cables = {CableSpec{.from = 2, .to = 1, .to_port = 0},
                CableSpec{.from = 2, .to = 1, .to_port = 1}};
    EXPECT_EQ(p.replace_module(1, *fixture.specs.find("test/One"), std::nullopt), 1u);
    EXPECT_EQ(p.cables.size(), 1u);

    // Two cables that become one: the second is merged without being counted.
    Patch q;
    q.modules = {ModuleInst{.kind = "test/A", .id = 1}, ModuleInst{.kind = "kel/Mixer", .id = 2}};
    // The two differ only in amount. Both land on knob 0, where the first one's 0.5 stays and the
    // 0.25 goes.
    q.cables = {CableSpec::to_knob(2, 0, 1, 1, 0.5f), CableSpec::to_knob(2, 0, 1, 1, 0.25f)};
    EXPECT_EQ(q.replace_module(1, *b, std::nullopt), 0u);
    EXPECT_EQ(q.cables, std::vector<CableSpec>{CableSpec::to_knob(2, 0, 1, 0, 0.5f)});
}

TEST_F(Replace, FilesTextsAndFamilies) {
    Patch p;
    ModuleInst s{.kind = "kel/Sampler", .id = 1, .params = {3}};
    s.file = "kick.wav";
    s.text = "t";
    p.modules = {s};
    p.replace_module(1, *fixture.specs.find("kel/Grains"), std::nullopt);
    EXPECT_EQ(p.modules[0].file, std::optional<std::string>("kick.wav"));
    // File and text are judged separately: this change of kind keeps one and clears the other.
    EXPECT_FALSE(p.modules[0].text);
    EXPECT_EQ(p.modules[0].params, std::vector<float>{3}); // same-named knob
    p.replace_module(1, *fixture.specs.find("kel/Mixer"), std::nullopt);
    EXPECT_FALSE(p.modules[0].file);
    EXPECT_EQ(p.modules[0].name, "");

    // Legacy to modern keeps no knob values but carries same-named modes.
    Patch q;
    q.modules = {
        ModuleInst{.kind = "OscB", .id = 1, .type_id = 7, .params = {10, 20}, .modes = {5}}};
    fixture.specs.add("test/Wave", {}, {port("Out")}, {knob("Level", 0, 1, 0.5f)},
                      {mode("wave", 3, 0)});
    q.replace_module(1, *fixture.specs.find("test/Wave"), std::nullopt);
    EXPECT_EQ(q.modules[0].params, std::vector<float>{0.5f});
    // The old mode value 5 lies beyond the three values of `wave`, so it is limited to 2.
    EXPECT_EQ(q.modules[0].modes, std::vector<std::uint8_t>{2});
    EXPECT_FALSE(q.modules[0].type_id);

    // Into a legacy kind: values are limited to the knob's range.
    Patch r;
    r.modules = {ModuleInst{.kind = "OscB", .id = 1, .type_id = 7, .params = {200, 20}}};
    r.replace_module(1, *legacy, std::nullopt);
    // 200 is cut to the knob's top value 127 while 20 passes; the mode that the source lacked is
    // filled in with 0.
    EXPECT_EQ(r.modules[0].params, (std::vector<float>{127, 20}));
    EXPECT_EQ(r.modules[0].type_id, std::optional<std::uint8_t>(7));
    EXPECT_EQ(r.modules[0].modes, std::vector<std::uint8_t>{0});
}

TEST_F(Replace, UnusedDefinitionsArePruned) {
    Patch p;
    p.modules = {ModuleInst{.kind = "composite/Pad", .id = 1}};
    rovivev::composite::CompositeDef d;
    d.name = "Pad";
    p.composites = {d};
    // No cable is lost, so the count is 0: removing a definition that no module uses any longer
    // does not enter it.
    EXPECT_EQ(p.replace_module(1, *a, std::nullopt), 0u);
    EXPECT_TRUE(p.composites.empty());
}
