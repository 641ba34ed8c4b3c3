#include "kelvane_module/faust.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

using namespace kelvane_module;
using namespace kelvane_module::faust;

TEST(FaustNames, EmptyOrMissingPiecesTakeThePrefix) {
    EXPECT_EQ(names(std::string(" Left , ,Right"), 3, "In"),
              (std::vector<std::string>{"Left", "In 2", "Right"}));
    EXPECT_EQ(names(std::string(" Left , ,Right"), 1, "In"), (std::vector<std::string>{"Left"}));
    EXPECT_EQ(names(std::nullopt, 2, "In"), (std::vector<std::string>{"In", "In 2"}));
}

TEST(FaustSignals, WordsInAnyCase) {
    EXPECT_EQ(signals(std::string("CV, Gate"), 2),
              (std::vector<Signal>{Signal::control, Signal::logic}));
    EXPECT_EQ(signals(std::string("Audio, other"), 3),
              (std::vector<Signal>{Signal::audio, Signal::unstated, Signal::unstated}));
    EXPECT_EQ(signals(std::string("trigger,control,LOGIC"), 3),
              (std::vector<Signal>{Signal::logic, Signal::control, Signal::logic}));
}

TEST(FaustControls, Scaling) {
    struct Case {
        const char* what;
        void (*declare)(Controls&);
        Scaling expected;
    };
    const Case cases[] = {
        {"log slider from 0",
         [](Controls& c) {
             c.declare(0, "scale", "log");
             c.add_vertical_slider("s", 0, 1, 0, 10, 1);
         },
         Scaling::lin},
        {"log slider from 10",
         [](Controls& c) {
             c.declare(0, "scale", "log");
             c.add_horizontal_slider("s", 0, 20, 10, 100, 1);
         },
         Scaling::exp},
        {"Log in capitals",
         [](Controls& c) {
             c.declare(0, "scale", "Log");
             c.add_vertical_slider("s", 0, 20, 10, 100, 1);
         },
         Scaling::lin},
        {"entry 0..16 step 1", [](Controls& c) { c.add_num_entry("n", 0, 0, 0, 16, 1); },
         Scaling::enumeration},
        {"entry 0..17 step 1", [](Controls& c) { c.add_num_entry("n", 0, 0, 0, 17, 1); },
         Scaling::lin},
        {"entry step 0.5", [](Controls& c) { c.add_num_entry("n", 0, 0, 0, 4, 0.5f); },
         Scaling::lin},
        {"button", [](Controls& c) { c.add_button("b", 0); }, Scaling::enumeration},
        {"check button", [](Controls& c) { c.add_check_button("b", 0); }, Scaling::enumeration},
    };
    for (const Case& k : cases) {
        Controls c;
        k.declare(c);
        ASSERT_EQ(c.controls.size(), 1u) << k.what;
        EXPECT_EQ(c.controls[0].param.scaling, k.expected) << k.what;
    }
}

TEST(FaustControls, BargraphsAndGlobalKeysLeaveNoTrace) {
    Controls c;
    c.declare(std::nullopt, "unit", "Hz");
    c.declare(3, "unit", "ms");
    c.add_vertical_slider("A", 1, 0.5f, 0, 1, 0.1f);
    c.add_vertical_bargraph("meter", 2, 0, 1);
    c.add_horizontal_slider("B", 3, 2, 1, 5, 1);
    ASSERT_EQ(c.controls.size(), 2u);
    EXPECT_EQ(c.controls[0].param.name, "A");
    EXPECT_EQ(c.controls[0].param.unit_text, "");
    EXPECT_EQ(c.controls[0].zone, 1u);
    EXPECT_EQ(c.controls[0].param.default_value, 0.5f);
    EXPECT_EQ(c.controls[1].param.unit_text, "ms");
    EXPECT_EQ(c.controls[1].zone, 3u);
}

TEST(FaustSpec, NameAndMakerFallBack) {
    Metadata plain;
    plain.declare("vendor", "  ");
    const Spec a = spec_of(plain, 1, 1, {}, "Fallback", "abc");
    EXPECT_EQ(a.full_name(), "faust/Fallback");
    EXPECT_EQ(a.category_key, "custom");
    EXPECT_EQ(a.source_hash, "abc");
    EXPECT_EQ(a.inputs, (std::vector<std::string>{"In"}));
    EXPECT_EQ(a.outputs, (std::vector<std::string>{"Out"}));

    Metadata made;
    made.declare("name", " Echo ");
    made.declare("author", " Someone ");
    made.declare("category", "fx");
    made.declare("category", "delay"); // a later pair replaces the earlier one
    const Spec b = spec_of(made, 0, 2, {}, "Fallback", "abc");
    EXPECT_EQ(b.full_name(), "native/Someone/Echo"); // a maker makes it a native kind
    EXPECT_EQ(b.category_key, "delay");
    EXPECT_EQ(b.vendor_name, "Someone");
}

TEST(FaustRate, RoundedAndSaturating) {
    EXPECT_EQ(whole_rate(44099.6f), 44100);
    EXPECT_EQ(whole_rate(std::numeric_limits<float>::quiet_NaN()), 0);
    EXPECT_EQ(whole_rate(1e20f), std::numeric_limits<int>::max());
    EXPECT_EQ(whole_rate(-1e20f), std::numeric_limits<int>::min());
}

} // namespace
