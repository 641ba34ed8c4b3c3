/*
 * Checks the builders for module specs and parameters, and the JSON text made from them. Exact
 * texts fix the layout, the escapes and which members are left out. A second group parses the text
 * with a separate JSON reader into ReadBack and compares it field by field with the Spec it came
 * from. That shows that names, labels and float values survive the trip unchanged.
 */
#include "kelvane_module/spec.hpp"

#include <rovivev/json/value.hpp>

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>
#include <string>

namespace kelvane_module {
namespace {

using S = Signal;

TEST(SpecBuilder, PadsSignalsOfPlainPortsWithUnstated) {
    Spec s("native/X");
    // The signal lists must stay as long as the port lists. "A" was added before any signal was
    // given and "C" after, and both get unstated.
    s.input("A").input_as("B", S::logic).input("C").output_as("O", S::audio).output("P");
    EXPECT_EQ(s.inputs, (std::vector<std::string>{"A", "B", "C"}));
    EXPECT_EQ(s.input_signals, (std::vector<S>{S::unstated, S::logic, S::unstated}));
    EXPECT_EQ(s.output_signals, (std::vector<S>{S::audio, S::unstated}));
    EXPECT_EQ(s.category_key, "custom");
    EXPECT_FALSE(s.source_hash);
    EXPECT_FALSE(s.midi);
}

TEST(SpecBuilder, FullNameAddsTheTrimmedMaker) {
    // A maker is inserted only when the name is "native/" or "faust/" followed by a part without
    // another slash, and the result then begins with "native/". Other names stay as they are, and
    // so does one whose maker is blank after trimming.
    const struct {
        const char* name;
        const char* vendor;
        const char* kind;
    } cases[] = {
        {"native/Function", "Kelvane", "native/Kelvane/Function"},
        {"faust/PingPong", " Kelvane ", "native/Kelvane/PingPong"},
        {"native/Function", " \t ", "native/Function"},
        {"native/a/b", "Kelvane", "native/a/b"},
        {"faust/a/b", "Kelvane", "faust/a/b"},
        {"custom/Thing", "Kelvane", "custom/Thing"},
        {"native", "Kelvane", "native"},
        {"native/", "Kelvane", "native/Kelvane/"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Spec(c.name).vendor(c.vendor).full_name(), c.kind) << c.name;
}

TEST(ParamBuilder, ChoiceCapsTheDefaultAtTheLastLabel) {
    // Three labels have indices 0 to 2, so the default 7 becomes 2.
    const Param p = Param::choice("Mode", {"A", "B", "C"}, 7);
    EXPECT_EQ(p.min, 0);
    EXPECT_EQ(p.max, 2);
    EXPECT_EQ(p.default_value, 2);
    EXPECT_EQ(p.scaling, Scaling::enumeration);
    EXPECT_EQ(p.unit_text, "");
    // With no labels the last index would be -1; maximum and default stay at 0 instead.
    const Param none = Param::choice("Empty", {}, 3);
    EXPECT_EQ(none.max, 0);
    EXPECT_EQ(none.default_value, 0);
    EXPECT_TRUE(none.labels.empty());
}

TEST(SpecJson, ExactText) {
    // JSON can hold neither NaN nor infinity, so both are written as 0.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const struct {
        Spec spec;
        const char* json;
    } cases[] = {
        {Spec("native/Switch").param(Param::choice("Mode", {"Off", "On"}, 0)),
         R"({"module": "native/Switch", "category": "custom", "inputs": [], "outputs": [], )"
         R"("params": [{"name": "Mode", "min": 0, "max": 1, "default": 0, "unit": "", )"
         R"("scaling": "enum", "labels": ["Off", "On"]}], "source_hash": null})"},
        {Spec("native/Blank").vendor("   ").param(Param("Level", nan, 1, 0.5f)),
         R"({"module": "native/Blank", "category": "custom", "inputs": [], "outputs": [], )"
         R"("params": [{"name": "Level", "min": 0, "max": 1, "default": 0.5, "unit": "", )"
         R"("scaling": "lin"}], "source_hash": null})"},
        {Spec("native/Tab\tName"),
         R"({"module": "native/Tab\u0009Name", "category": "custom", "inputs": [], )"
         R"("outputs": [], "params": [], "source_hash": null})"},
        {Spec("native/Numbers")
             .param(Param("A", -0.0f, 0.0001f, 20000))
             .param(Param("B", -24, std::numeric_limits<float>::infinity(), 12.5f).unit("dB")),
         R"({"module": "native/Numbers", "category": "custom", "inputs": [], "outputs": [], )"
         R"("params": [{"name": "A", "min": -0, "max": 0.0001, "default": 20000, "unit": "", )"
         R"("scaling": "lin"}, {"name": "B", "min": -24, "max": 0, "default": 12.5, )"
         R"("unit": "dB", "scaling": "lin"}], "source_hash": null})"},
        {[] {
             Spec s("native/Full");
             // The maker is trimmed in both places where it appears, the module name and the
             // "vendor" member. "L" has no signal, so its entry holds only a name.
             s.vendor(" Kelvane ").category("fx").input("L").input_as("Gate", S::logic);
             s.output_as("Out", S::control).output_as("Wave", S::audio);
             // A quote and a backslash, which both need an escape.
             s.source_hash = "ab\"c\\";
             s.midi = true;
             s.param(Param("F", 0.5f, 1, 1));
             // Set on the stored copy, which is the last one added.
             s.params.back().scaling = Scaling::exp;
             return s;
         }(),
         R"({"module": "native/Kelvane/Full", "category": "fx", "inputs": [{"name": "L"}, )"
         R"({"name": "Gate", "signal": "logic"}], "outputs": [{"name": "Out", "signal": )"
         R"("control"}, {"name": "Wave", "signal": "audio"}], "params": [{"name": "F", )"
         R"("min": 0.5, "max": 1, "default": 1, "unit": "", "scaling": "exp"}], )"
         R"("source_hash": "ab\"c\\", "vendor": "Kelvane", "midi": true})"},
        {Spec("native/\x01\x1f\x7f\xC3\xA9"),
         "{\"module\": \"native/\\u0001\\u001f\x7f\xC3\xA9\", \"category\": \"custom\", "
         "\"inputs\": [], \"outputs\": [], \"params\": [], \"source_hash\": null}"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.spec.to_json(), c.json);
}

// Reads a spec text back with the engine's JSON reader.
struct ReadBack {
    // Starts with an empty vendor, no hash and midi off, so members absent from the text read as
    // these.
    std::string module, category, vendor;
    std::vector<std::pair<std::string, std::string>> inputs, outputs; // name, signal
    std::vector<Param> params;
    std::optional<std::string> source_hash;
    bool midi = false;
};

ReadBack read_back(const std::string& text) {
    auto doc = rovivev::json::Document::parse(text);
    EXPECT_TRUE(doc) << text;
    ReadBack r;
    const auto root = (*doc).root();
    // Members that are always written are read without a check; vendor and midi are tested first
    // because they can be absent.
    r.module = root.find("module")->as_string();
    r.category = root.find("category")->as_string();
    if (auto v = root.find("vendor"))
        r.vendor = v->as_string();
    if (auto m = root.find("midi"))
        r.midi = m->as_bool();
    // Always present, but null when the spec has no hash.
    if (auto h = root.find("source_hash"); !h->is_null())
        r.source_hash = h->as_string();
    for (auto [key, list] : {std::pair{"inputs", &r.inputs}, std::pair{"outputs", &r.outputs}})
        for (const auto& port : root.find(key)->elements()) {
            // A port without a signal is read as an empty string.
            auto signal = port.find("signal");
            list->emplace_back(port.find("name")->as_string(), signal ? signal->as_string() : "");
        }
    for (const auto& knob : root.find("params")->elements()) {
        Param p(knob.find("name")->as_string(), knob.find("min")->as_f32(),
                knob.find("max")->as_f32(), knob.find("default")->as_f32());
        p.unit_text = knob.find("unit")->as_string();
        const std::string scaling = knob.find("scaling")->as_string();
        // Anything other than "exp" and "enum" counts as linear.
        p.scaling = scaling == "exp"    ? Scaling::exp
                    : scaling == "enum" ? Scaling::enumeration
                                        : Scaling::lin;
        if (auto labels = knob.find("labels"))
            for (const auto& l : labels->elements())
                p.labels.push_back(l.as_string());
        r.params.push_back(p);
    }
    return r;
}

TEST(SpecJson, ReadsBackIntoTheSameFields) {
    // Hard cases for printing floats: the largest one, the smallest above zero (1e-45), the
    // smallest normal one, negative zero, and 16777216 = 2^24, beyond which not every whole number
    // has a float.
    const float values[] = {0.1f,       1e-7f,        3.4028235e38f, 1e-45f, 1.17549435e-38f,
                            123456.79f, -0.0f,        16777216.0f,   0.3f,   -2.5e-3f,
                            1e20f,      7.038531e-26f};
    Spec s("native/Round");
    s.vendor("Maker \xC3\xA9").category("osc").input("In \"1\"").input_as("Pitch", S::control);
    s.output_as("Out", S::audio).output("Aux\n");
    for (float v : values)
        s.param(Param("K", v, v, v).unit("\\u"));
    // Includes a tab and an empty label, which must keep its place in the list.
    s.param(Param::choice("Wave", {"Sine", "Tri\tangle", ""}, 1));
    s.source_hash = "00ff";
    s.midi = true;

    const ReadBack r = read_back(s.to_json());
    // The text holds the name with the maker inserted, not the name given to the constructor.
    EXPECT_EQ(r.module, s.full_name());
    EXPECT_EQ(r.category, "osc");
    EXPECT_EQ(r.vendor, "Maker \xC3\xA9");
    EXPECT_TRUE(r.midi);
    EXPECT_EQ(r.source_hash, "00ff");
    using P = std::pair<std::string, std::string>;
    EXPECT_EQ(r.inputs, (std::vector<P>{{"In \"1\"", ""}, {"Pitch", "control"}}));
    EXPECT_EQ(r.outputs, (std::vector<P>{{"Out", "audio"}, {"Aux\n", ""}}));
    // Stops on a different count, since the loop indexes both lists.
    ASSERT_EQ(r.params.size(), s.params.size());
    for (std::size_t i = 0; i < s.params.size(); ++i) {
        const Param& a = s.params[i];
        const Param& b = r.params[i];
        EXPECT_EQ(b.name, a.name);
        // Bits are compared because == treats -0 and 0 as equal and would miss a lost sign.
        EXPECT_EQ(std::bit_cast<std::uint32_t>(b.min), std::bit_cast<std::uint32_t>(a.min))
            << a.min;
        EXPECT_EQ(std::bit_cast<std::uint32_t>(b.max), std::bit_cast<std::uint32_t>(a.max));
        EXPECT_EQ(std::bit_cast<std::uint32_t>(b.default_value),
                  std::bit_cast<std::uint32_t>(a.default_value));
        EXPECT_EQ(b.unit_text, a.unit_text);
        EXPECT_EQ(b.scaling, a.scaling);
        EXPECT_EQ(b.labels, a.labels);
    }
}

TEST(SpecJson, WithoutMidiOrVendorThoseMembersAreAbsent) {
    const ReadBack r = read_back(Spec("native/Plain").to_json());
    EXPECT_EQ(r.vendor, "");
    EXPECT_FALSE(r.midi);
    EXPECT_FALSE(r.source_hash);
}

} // namespace
} // namespace kelvane_module
