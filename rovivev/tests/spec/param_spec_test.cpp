/*
 * Checks how stored knob and mode values become real ones and how kinds are described and found. A
 * ParamSpec turns a stored value into a real one through its mapping and scaling, and converts
 * between a value and a knob position from 0 to 1. Spec is checked for its scale and for copies
 * that outlive their source, the kind table for lookups by exact name.
 */
#include "rovivev/spec/spec.hpp"
#include "rovivev/spec/table.hpp"

#include <gtest/gtest.h>

#include <cmath>

using namespace rovivev::spec;

namespace {

ParamSpec knob(float min, float max, Mapping m, Scaling s) {
    ParamSpec p;
    p.min = min;
    p.max = max;
    p.mapping = m;
    p.scaling = s;
    return p;
}

} // namespace

TEST(ParamSpec, ToRealFollowsMappingAndScaling) {
    // Worked rows: fraction divides by 128, so 126 gives 0.984375, but the top value 127 gives 1.
    // Pitch doubles every 12 steps, so 72 is 440 * 2. The stepped range first rounds 2.4 to 2,
    // then takes 2 / 4 = 0.5.
    struct Case {
        const char* what;
        ParamSpec p;
        float stored;
        float real;
    } cases[] = {
        {"fraction 127 is exactly one", knob(0, 127, Mapping::fraction(), Scaling::linear), 127,
         1.0f},
        {"fraction 126", knob(0, 127, Mapping::fraction(), Scaling::linear), 126, 0.984375f},
        {"pitch at a", knob(0, 127, Mapping::pitch(60, 440), Scaling::linear), 60, 440.0f},
        {"pitch an octave up", knob(0, 127, Mapping::pitch(60, 440), Scaling::linear), 72, 880.0f},
        {"range, stepped", knob(0, 4, Mapping::range(0, 1), Scaling::stepped), 2.4f, 0.5f},
        {"empty range gives a", knob(3, 3, Mapping::range(0.25f, 1), Scaling::linear), 3, 0.25f},
        {"direct is not clamped", knob(0, 1, Mapping::direct(), Scaling::linear), 7.5f, 7.5f},
        {"plain halves round away from zero", knob(0, 4, Mapping::plain(), Scaling::stepped), 0.5f,
         1.0f},
        {"plain is clamped", knob(0, 4, Mapping::plain(), Scaling::stepped), 9.0f, 4.0f},
        {"legacy keeps the value", knob(0, 127, Mapping::legacy(), Scaling::linear), 64.5f, 64.5f},
    };
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(c.p.to_real(c.stored), c.real) << c.what;
}

TEST(ParamSpec, ExponentialTaperPositions) {
    ParamSpec p = knob(20, 18000, Mapping::direct(), Scaling::exponential);
    // The middle of an exponential knob is the geometric mean: sqrt(20 * 18000) = 600, which
    // position maps back to 0.5.
    EXPECT_NEAR(p.value_at(0.5f), std::sqrt(20.0f * 18000.0f), 1e-3);
    EXPECT_EQ(p.position(10.0f), 0.0f);
    EXPECT_EQ(p.position(NAN), 0.0f);
    EXPECT_NEAR(p.position(600.0f), 0.5f, 1e-6);
    // A non-direct knob always maps linearly.
    ParamSpec q = knob(20, 18000, Mapping::plain(), Scaling::exponential);
    EXPECT_FLOAT_EQ(q.value_at(0.5f), 9010.0f);
    EXPECT_EQ(knob(1, 1, Mapping::direct(), Scaling::linear).position(5), 0.0f);
}

TEST(ModeSpec, LimitsStoredValues) {
    EXPECT_EQ((ModeSpec{"m", 6, 0}).limit(9), 5);
    EXPECT_EQ((ModeSpec{"m", 0, 0}).limit(3), 0);
    EXPECT_EQ((ModeSpec{"m", 6, 0}).limit(2), 2);
}

TEST(Spec, ScaleByFamily) {
    // The family is read off the prefix with its slash: "custom" without one gets scale 1, not 2.
    struct Case {
        Spec s;
        int scale;
    } cases[] = {
        {{.kind = "custom/Constant"}, 2},
        {{.kind = "FltLP", .legacy = true, .legacy_type = 87}, 0},
        {{.kind = "kel/VCO"}, 1},
        {{.kind = "custom"}, 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.s.scale(), c.scale) << c.s.kind;
}

TEST(Spec, KeepForeverCopiesEverything) {
    std::string kind = "composite/Thing";
    std::vector<std::string_view> labels{"Off", "On"};
    std::vector<PortSpec> ins{{.name = "In"}};
    std::vector<ParamSpec> params{{.name = "Sw", .choices = labels, .max = 1}};
    Spec s{.kind = kind, .category = "util", .inputs = ins, .params = params};
    const Spec& kept = keep_forever(s);
    // Spec holds views into these containers, so changing them shows whether keep_forever copied
    // the text, the lists and the label array.
    kind = "changed";
    ins.clear();
    labels[0] = "x";
    EXPECT_EQ(kept.kind, "composite/Thing");
    ASSERT_EQ(kept.inputs.size(), 1u);
    EXPECT_EQ(kept.inputs[0].name, "In");
    EXPECT_EQ(kept.params[0].choices[0], "Off");
    // Equal texts share one stored copy, so the pointers match.
    EXPECT_EQ(keep_text("abc").data(), keep_text(std::string("abc")).data());
}

TEST(KindTable, LookupIsExact) {
    EXPECT_EQ(built_in_index("custom/Constant"), 0);
    EXPECT_EQ(built_in_index("faust/Notch"), 236);
    EXPECT_EQ(built_in_index("Mix41C"), 47);
    for (const char* k : {"mix41b", "Mix41B ", "", "VCO", "composite/x"})
        EXPECT_EQ(built_in_index(k), -1) << k;
    // Each row must find itself, which also rules out a kind listed twice.
    for (std::size_t i = 0; i < built_in_count; ++i)
        EXPECT_EQ(built_in_index(kind_table[i].kind), static_cast<int>(i));
}
