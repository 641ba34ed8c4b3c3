// Knob texts of the three kinds of module: legacy read-outs with values from
// the patch, exported knobs of composites, and parameter descriptions.

#include "kelplugin/editor/panels.hpp"
#include "kelplugin/editor/values.hpp"

#include "rovivev/g2types.hpp"
#include "rovivev/patch/patch.hpp"
#include "rovivev/spec/table.hpp"

#include <gtest/gtest.h>

#include <string>

using kelplugin::editor::panels::Display;
using kelplugin::editor::values::show_text;
using kelplugin::editor::values::value_text;
using rovivev::composite::CompositeDef;
using rovivev::patch::Area;
using rovivev::patch::ModuleInst;
using rovivev::patch::Patch;
using rovivev::spec::Mapping;
using rovivev::spec::ParamSpec;

namespace {

const rovivev::spec::Spec& built_in(std::string_view kind) {
    const int i = rovivev::spec::built_in_index(kind);
    EXPECT_GE(i, 0) << kind;
    return *rovivev::spec::built_in_table()[static_cast<std::size_t>(i)];
}

ModuleInst legacy(std::uint32_t id, std::string_view kind) {
    const auto& spec = built_in(kind);
    return ModuleInst{.kind = std::string(kind), .id = id, .type_id = spec.legacy_type};
}

// The text of knob `knob` of module `id` at `value`.
std::string knob_text(const Patch& p, std::uint32_t id, std::uint64_t knob, float value,
                      std::uint64_t variation = 0) {
    const ModuleInst* m = p.find(id);
    const rovivev::spec::Spec* spec = p.spec_of(*m);
    return value_text(*m, p, variation, knob, spec->params[knob], value);
}

ParamSpec param(std::string_view unit, Mapping mapping = Mapping::direct()) {
    ParamSpec s;
    s.unit = unit;
    s.min = -100000.0f;
    s.max = 100000.0f;
    s.mapping = mapping;
    return s;
}

} // namespace

TEST(legacy_panels_knob_text, dependencies_come_from_knobs_and_modes) {
    Patch p;
    p.modules = {legacy(1, "LfoA"), legacy(2, "DelayDual"), legacy(3, "OscA")};
    // The LFO's rate reads its range knob (7); 4 is the clock range.
    p.modules[0].params = {48, 0, 0, 0, 0, 1, 4, 4};
    EXPECT_EQ(knob_text(p, 1, 0, 48), "1/1");
    // The delay reads its range selector; without a stored setting its default.
    p.modules[1].modes = {6};
    EXPECT_EQ(knob_text(p, 2, 0, 127), "2.700s");
    // The oscillator reads its fine tune in the shown variation (a variation's
    // value counts for a knob the module holds a value for).
    for (const ParamSpec& knob : built_in("OscA").params)
        p.modules[2].params.push_back(knob.default_);
    p.variations.resize(2);
    p.variations[1].params.push_back({3, 1, 127});
    EXPECT_EQ(knob_text(p, 3, 0, 76, 0), "+12 +0");
    EXPECT_EQ(knob_text(p, 3, 0, 76, 1), "+12 +49");
}

TEST(legacy_panels_knob_text, missing_dependencies_read_their_defaults_or_zero) {
    Patch p;
    p.modules = {legacy(1, "DelayDual"), legacy(2, "OscA")};
    const auto& delay = built_in("DelayDual");
    const std::uint8_t range_default = delay.modes[0].default_;
    const std::uint8_t d[] = {range_default};
    EXPECT_EQ(show_text(p.modules[0], p, 0, Display{69, {128, 0}, 1}, 127),
              kelplugin::editor::values::text(69, 127, d));
    // No module values: the fine tune's spec default (64).
    EXPECT_EQ(show_text(p.modules[1], p, 0, Display{49, {1, 6}, 2}, 76), "+12 +0");
    // A knob or a selector the module lacks reads 0.
    EXPECT_EQ(show_text(p.modules[1], p, 0, Display{8, {100, 0}, 1}, 3), "-61");
    EXPECT_EQ(show_text(p.modules[1], p, 0, Display{8, {200, 0}, 1}, 3), "-61");
    // Values are rounded and kept within 0..255.
    EXPECT_EQ(show_text(p.modules[1], p, 0, Display{2, {}, 0}, 300.0f), "255");
    EXPECT_EQ(show_text(p.modules[1], p, 0, Display{2, {}, 0}, -5.0f), "0");
    EXPECT_EQ(show_text(p.modules[1], p, 0, Display{2, {}, 0}, 63.5f), "64");
}

TEST(legacy_panels_knob_text, legacy_knobs_without_a_display_use_their_description) {
    Patch p;
    p.modules = {legacy(1, "OscA")};
    // Knob 4 (the waveform) has no legacy display: a whole number.
    EXPECT_EQ(knob_text(p, 1, 4, 3), "3");
    // A knob index past the record's displays falls back the same way.
    const ParamSpec extra = param("", Mapping::legacy());
    EXPECT_EQ(value_text(p.modules[0], p, 0, 40, extra, 12.4f), "12");
}

TEST(legacy_panels_knob_text, descriptions) {
    ModuleInst m{.kind = "kel/VCO", .id = 1};
    Patch p;
    struct Case {
        const char* unit;
        float value;
        const char* text;
    };
    const Case cases[] = {
        {"s", 0.05f, "50.0ms"},       {"s", 0.5f, "500ms"},        {"s", 0.001f, "1.00ms"},
        {"s", 2.0f, "2.00s"},         {"Hz", 12000.0f, "12.0kHz"}, {"Hz", 440.0f, "440Hz"},
        {"Hz", -1500.0f, "-1.50kHz"}, {"%", 150.0f, "150%"},       {"", 3.14159f, "3.14"},
        {"dB", -12.25f, "-12.3dB"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(value_text(m, p, 0, 0, param(c.unit), c.value), c.text) << c.unit << c.value;

    // A conversion to a real quantity shows the stored number, rounded.
    EXPECT_EQ(value_text(m, p, 0, 0, param("Hz", Mapping::pitch(69, 440)), 68.6f), "69");

    // Named choices by position from the minimum, clamped; not a number gives the first.
    static constexpr std::string_view names[] = {"Sine", "Saw", "Square"};
    ParamSpec choice = param("");
    choice.min = 1;
    choice.choices = names;
    EXPECT_EQ(value_text(m, p, 0, 0, choice, 2.4f), "Saw");
    EXPECT_EQ(value_text(m, p, 0, 0, choice, 40.0f), "Square");
    EXPECT_EQ(value_text(m, p, 0, 0, choice, -3.0f), "Sine");
    EXPECT_EQ(value_text(m, p, 0, 0, choice, std::numeric_limits<float>::quiet_NaN()), "Sine");
}

namespace {

// A definition of an oscillator exporting its coarse and fine tune.
CompositeDef voice() {
    CompositeDef d;
    d.name = "Voice";
    ModuleInst osc = legacy(7, "OscA");
    d.modules = {osc};
    d.outputs = {{"Out", {7, 0}}};
    d.params = {{"Pitch", 7, 0}, {"Fine", 7, 1}};
    return d;
}

// A definition holding one Voice and exporting its pitch.
CompositeDef outer() {
    CompositeDef d;
    d.name = "Outer";
    d.modules = {ModuleInst{.kind = "composite/Voice", .id = 3}};
    d.composites = {voice()};
    d.outputs = {{"Out", {3, 0}}};
    d.params = {{"Tune", 3, 0}, {"Fine", 3, 1}};
    return d;
}

} // namespace

TEST(legacy_panels_knob_text, exported_knobs_show_the_inner_knob_text) {
    Patch p;
    p.composites = {voice()};
    p.modules = {ModuleInst{.kind = "composite/Voice", .id = 1}};
    ASSERT_NE(p.spec_of(p.modules[0]), nullptr);
    EXPECT_EQ(knob_text(p, 1, 0, 76), "+12 +0");
    // The instance's own fine tune reaches the inner module.
    p.modules[0].params = {76, 127};
    EXPECT_EQ(knob_text(p, 1, 0, 76), "+12 +49");
    EXPECT_EQ(knob_text(p, 1, 1, 127), "+49.2");
}

TEST(legacy_panels_knob_text, nested_composites_recurse) {
    Patch p;
    p.composites = {outer()};
    p.modules = {ModuleInst{.kind = "composite/Outer", .id = 1}};
    ASSERT_NE(p.spec_of(p.modules[0]), nullptr);
    EXPECT_EQ(knob_text(p, 1, 0, 76), "+12 +0");
    p.modules[0].params = {64, 64};
    p.variations.resize(1);
    p.variations[0].params.push_back({1, 1, 0});
    EXPECT_EQ(knob_text(p, 1, 0, 64), "+0 -50");
}

TEST(legacy_panels_knob_text, broken_exports_fall_back_to_the_instance) {
    Patch p;
    CompositeDef d = voice();
    d.params.push_back({"Ghost", 99, 0}); // no inner module 99
    p.composites = {d};
    p.modules = {ModuleInst{.kind = "composite/Voice", .id = 1}};
    EXPECT_EQ(value_text(p.modules[0], p, 0, 2, param("Hz"), 440.0f), "440Hz");
    // A knob past the exported ones, too.
    EXPECT_EQ(value_text(p.modules[0], p, 0, 5, param("Hz"), 440.0f), "440Hz");
}
