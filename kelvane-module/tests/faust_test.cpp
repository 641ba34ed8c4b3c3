/*
 * Checks how Faust metadata and user interface calls become a module's spec, and how a Faust DSP
 * then runs as a module. The first tests call the helpers directly: text lists become port names
 * and signals, interface calls are collected in Controls, and `spec_of` joins the results. The
 * last two wrap a small gain DSP in FaustModule, once used directly and once through the C entry
 * points. There a parameter index has to be turned into the DSP's own zone number.
 */
#include "kelvane_module/faust.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

using namespace kelvane_module;
using namespace kelvane_module::faust;

TEST(FaustNames, EmptyOrMissingPiecesTakeThePrefix) {
    // The text is split at commas and trimmed. The second piece is blank, so it takes the prefix
    // and its position counted from 1: "In 2".
    EXPECT_EQ(names(std::string(" Left , ,Right"), 3, "In"),
              (std::vector<std::string>{"Left", "In 2", "Right"}));
    // The port count decides the length, so pieces beyond it are dropped.
    EXPECT_EQ(names(std::string(" Left , ,Right"), 1, "In"), (std::vector<std::string>{"Left"}));
    // The first default name carries no number.
    EXPECT_EQ(names(std::nullopt, 2, "In"), (std::vector<std::string>{"In", "In 2"}));
}

TEST(FaustSignals, WordsInAnyCase) {
    // "Gate" and "trigger" both mean logic, and "CV" means control. Unknown words and missing
    // pieces become unstated.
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
    // The numbers after a slider's label are zone, start value, minimum, maximum and step. An
    // entry with step 1 is an enumeration at 17 values (0..16) but linear at 18 (0..17).
    const Case cases[] = {
        {"log slider from 0",
         [](Controls& c) {
             // The lower limit here is 0, which has no logarithm, so the slider stays linear in
             // spite of the declaration.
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
             // Unlike the signal words, the scale value must match in case.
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
        // Stops here on a wrong count, since the next line reads element 0.
        ASSERT_EQ(c.controls.size(), 1u) << k.what;
        EXPECT_EQ(c.controls[0].param.scaling, k.expected) << k.what;
    }
}

TEST(FaustControls, BargraphsAndGlobalKeysLeaveNoTrace) {
    Controls c;
    // Without a zone the key belongs to the whole program and must not reach the next control.
    c.declare(std::nullopt, "unit", "Hz");
    // Declared before zone 3 has a control, so the unit has to be kept past "A" and the bargraph
    // until "B" is added.
    c.declare(3, "unit", "ms");
    c.add_vertical_slider("A", 1, 0.5f, 0, 1, 0.1f);
    c.add_vertical_bargraph("meter", 2, 0, 1);
    c.add_horizontal_slider("B", 3, 2, 1, 5, 1);
    // The bargraph takes no place in the list: parameters 0 and 1 stand for zones 1 and 3.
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
    // Blank once trimmed, so it counts as no maker and the kind stays under "faust/".
    plain.declare("vendor", "  ");
    const Spec a = spec_of(plain, 1, 1, {}, "Fallback", "abc");
    EXPECT_EQ(a.full_name(), "faust/Fallback");
    EXPECT_EQ(a.category_key, "custom");
    EXPECT_EQ(a.source_hash, "abc");
    EXPECT_EQ(a.inputs, (std::vector<std::string>{"In"}));
    EXPECT_EQ(a.outputs, (std::vector<std::string>{"Out"}));

    Metadata made;
    made.declare("name", " Echo ");
    // With no vendor declared, the author serves as the maker.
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
    // Converting NaN or a value outside the range of int is undefined in C++, so these must be
    // handled before the cast.
    EXPECT_EQ(whole_rate(std::numeric_limits<float>::quiet_NaN()), 0);
    EXPECT_EQ(whole_rate(1e20f), std::numeric_limits<int>::max());
    EXPECT_EQ(whole_rate(-1e20f), std::numeric_limits<int>::min());
}

} // namespace

#include "kelvane_module/abi.hpp"

namespace {

// A gain with `ports` inputs and outputs: out i = in i × zone 0.
template <int ports> class GainDsp final : public kelvane_module::faust::FaustDsp {
public:
    // Static, so the spec can be built without a DSP instance. The bargraph comes first and has
    // zone 9 to show that it does not shift the slider's index.
    static void build_user_interface_static(kelvane_module::faust::UI& ui) {
        ui.open_vertical_box("Gain");
        ui.add_horizontal_bargraph("meter", 9, 0, 1);
        ui.add_vertical_slider("Gain", 0, 1, 0, 2, 0.01f);
        ui.close_box();
    }
    void init(int rate) override { rate_ = rate; }
    void instance_clear() override { ++clears; }
    int inputs() const override { return ports; }
    int outputs() const override { return ports; }
    // Buffers are addressed by port first and then by frame.
    void compute(int count, const float* const* in, float* const* out) override {
        for (int i = 0; i < count; ++i)
            for (int p = 0; p < ports; ++p)
                out[p][i] = in[p][i] * gain_;
    }
    void metadata(kelvane_module::faust::Meta& m) const override { m.declare("name", "Gain"); }
    // Takes the zone, not the parameter index; other zones are ignored.
    void set_param(std::uint32_t zone, float value) override {
        if (zone == 0)
            gain_ = value;
    }

    int rate_ = 0;
    int clears = 0;

private:
    // Equals the slider's start value, so DSP and spec agree before any set_param.
    float gain_ = 1;
};

template <int ports> struct GainSource {
    using Dsp = GainDsp<ports>;
    static constexpr const char* fallback_name = "Gain";
    static constexpr const char* hash = "00";
};

TEST(FaustModule, TicksSetsAndResetsTheDsp) {
    using M = FaustModule<GainSource<2>>;
    M m(44099.7f);
    EXPECT_EQ(m.dsp().rate_, 44100);
    m.set_param(0, 0.5f); // the bargraph takes no index
    m.set_param(1, 9);    // no such parameter
    // A tick is one frame, with one value per port: 2 × 0.5 = 1 and -4 × 0.5 = -2.
    const float in[2] = {2, -4};
    float out[2] = {};
    m.tick(in, out);
    EXPECT_EQ(out[0], 1);
    EXPECT_EQ(out[1], -2);
    m.reset();
    EXPECT_EQ(m.dsp().clears, 1);
    EXPECT_EQ(M::spec().params.size(), 1u);
}

TEST(FaustModule, MoreThanSixtyFourPortsFailTheInstance) {
    using Entries = kelvane_module::abi::Entries<FaustModule<GainSource<65>>>;
    // One port above the limit. Creation still returns an instance, which must be destroyed as
    // usual; the failure shows as silence.
    void* p = Entries::create(48000);
    ASSERT_NE(p, nullptr);
    // The outputs start at 7, so the zeros found later were written by the tick.
    std::vector<float> in(65, 1.0f), out(65, 7.0f);
    Entries::tick(p, in.data(), out.data());
    EXPECT_TRUE(Entries::of(p)->inner.failed.load());
    EXPECT_EQ(out, std::vector<float>(65, 0.0f));
    Entries::destroy(p);
}

} // namespace
