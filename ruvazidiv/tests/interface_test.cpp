/*
 * Checks how JSON text becomes an Interface, and how name() and maker() split its module path. The
 * reading tests go through Interface::from_json, which gives either a value or a fault text:
 * read_ok unwraps the value for input that must read, while the refusal tests look at the text and
 * its line and column. Between them they fix the defaults, the two forms of a jack, the signal
 * words, number rounding, the array form and the nesting limit. The last test sets the module by
 * hand and needs no JSON.
 */
#include "ruvazidiv/interface.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>

namespace ruvazidiv {
namespace {

using ::testing::HasSubstr;
using ::testing::StartsWith;

// A failed read is recorded but doesn't stop the test: the caller goes on with a default
// Interface, whose lists are empty. That is why callers check a list's size with ASSERT_EQ before
// they index into it.
Interface read_ok(std::string_view text) {
    auto r = Interface::from_json(text);
    EXPECT_TRUE(r.ok()) << text << "\n -> " << (r.ok() ? "" : r.error());
    return r.ok() ? *r : Interface{};
}

TEST(InterfaceJson, OnlyTheModuleTakesEveryDefault) {
    Interface f = read_ok(R"({"module":"native/Acme/Delay"})");
    EXPECT_EQ(f.module, "native/Acme/Delay");
    EXPECT_EQ(f.category, custom());
    EXPECT_TRUE(f.inputs.empty());
    EXPECT_TRUE(f.outputs.empty());
    EXPECT_TRUE(f.params.empty());
    EXPECT_EQ(f.source_hash, std::nullopt);
    EXPECT_EQ(f.vendor, "");
    EXPECT_FALSE(f.midi);
}

TEST(InterfaceJson, ReadsEveryField) {
    Interface f = read_ok(R"({
        "module": "native/Acme/Delay", "category": "delay",
        "inputs": ["In", {"name": "V/Oct", "signal": "cv"},
                   {"name": "Gate", "signal": "gate", "pitch": true, "hidden": true}],
        "outputs": ["Out", {"name": "Trig", "signal": "trigger"}, {"name": "N", "signal": null}],
        "params": [{"name": "Mode", "min": 0, "max": 2, "default": 1, "unit": "",
                    "scaling": "enum", "labels": ["a", "b", "c"]},
                   {"name": "Time", "min": 0.001, "max": 2, "default": 0.25}],
        "source_hash": "abc", "vendor": "Acme", "midi": true})");
    ASSERT_EQ(f.inputs.size(), 3u);
    // A jack given as a bare string keeps the string alternative of the variant, while one given
    // as an object becomes a Port even when it sets little more than a name. The accessors answer
    // for both forms.
    EXPECT_EQ(f.inputs[0].form, (std::variant<std::string, Input::Port>{"In"}));
    EXPECT_EQ(f.inputs[1].name(), "V/Oct");
    EXPECT_EQ(f.inputs[1].signal(), Signal::control);
    EXPECT_FALSE(f.inputs[1].pitch());
    EXPECT_FALSE(f.inputs[1].hidden());
    EXPECT_TRUE(std::holds_alternative<Input::Port>(f.inputs[1].form));
    EXPECT_EQ(f.inputs[2].signal(), Signal::logic);
    EXPECT_TRUE(f.inputs[2].pitch());
    EXPECT_TRUE(f.inputs[2].hidden());
    ASSERT_EQ(f.outputs.size(), 3u);
    EXPECT_EQ(f.outputs[0].name(), "Out");
    // A jack without a signal and one whose signal is null read the same: both give nullopt, not
    // some default signal.
    EXPECT_EQ(f.outputs[0].signal(), std::nullopt);
    EXPECT_EQ(f.outputs[1].signal(), Signal::logic);
    EXPECT_EQ(f.outputs[2].signal(), std::nullopt);
    ASSERT_EQ(f.params.size(), 2u);
    EXPECT_EQ(f.params[0].labels, (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(f.params[0].scaling, "enum");
    EXPECT_EQ(f.params[0].default_value, 1.0f);
    // Time gives no scaling, so this is the default being filled in, unlike Mode, which names its
    // own.
    EXPECT_EQ(f.params[1].scaling, lin());
    EXPECT_EQ(f.params[1].min, 0.001f);
    EXPECT_EQ(f.source_hash, "abc");
    EXPECT_EQ(f.vendor, "Acme");
    EXPECT_TRUE(f.midi);
}

// Six words map onto three signals: cv is another word for control, and gate and trigger both mean
// logic. They match by exact case, as the refusals of "CV" and "Audio" further down show.
TEST(InterfaceJson, SignalWords) {
    const std::pair<const char*, Signal> words[] = {
        {"audio", Signal::audio}, {"control", Signal::control}, {"cv", Signal::control},
        {"logic", Signal::logic}, {"gate", Signal::logic},      {"trigger", Signal::logic}};
    for (auto [word, signal] : words) {
        Interface f = read_ok(std::string(R"({"module":"m","outputs":[{"name":"o","signal":")") +
                              word + "\"}]}");
        ASSERT_EQ(f.outputs.size(), 1u);
        EXPECT_EQ(f.outputs[0].signal(), signal) << word;
    }
}

// A key counts as unknown by where it stands: pitch has a meaning on an input but is skipped on an
// output. A skipped value may be of any JSON kind, nested ones included.
TEST(InterfaceJson, UnknownKeysAreSkippedAtEveryLevel) {
    Interface f = read_ok(R"({"description": {"long": [1, {"x": null}]}, "module": "m",
        "outputs": [{"name": "o", "pitch": true, "colour": [1, 2]}],
        "params": [{"name": "k", "min": 0, "max": 1, "default": 0, "colour": {"r": 1}}]})");
    EXPECT_EQ(f.outputs.size(), 1u);
    EXPECT_EQ(f.params.size(), 1u);
}

// The limits come from two steps. 1e39 fits a double but lies above the largest float, about
// 3.4e38, so it becomes infinity, and 1e-50 is too small for a float and becomes 0. A number too
// large even for a double, such as 1e400, is a fault instead.
TEST(InterfaceJson, NumbersReadAsDoublesRoundedToFloats) {
    Interface f = read_ok(R"({"module":"m","params":[
        {"name":"a","min":2,"max":1e39,"default":-1e39},
        {"name":"b","min":0.1,"max":3.4028235e38,"default":1e-50},
        {"name":"c","min":-0,"max":1E2,"default":0.30000000000000004}]})");
    ASSERT_EQ(f.params.size(), 3u);
    EXPECT_EQ(f.params[0].min, 2.0f);
    EXPECT_EQ(f.params[0].max, INFINITY);
    EXPECT_EQ(f.params[0].default_value, -INFINITY);
    EXPECT_EQ(f.params[1].min, 0.1f);
    EXPECT_EQ(f.params[1].max, std::numeric_limits<float>::max());
    EXPECT_EQ(f.params[1].default_value, 0.0f);
    EXPECT_EQ(f.params[2].max, 100.0f);
    EXPECT_EQ(f.params[2].default_value, 0.3f);
}

// Values are taken by position: module, category, inputs, outputs, params, and within a param
// name, min, max, default. Members left off the end take their defaults, as scaling does here.
TEST(InterfaceJson, ArrayFormOfRecords) {
    Interface f = read_ok(R"(["native/Acme/Delay", "fx", [], [], [["k", 0, 1, 0.5]]])");
    EXPECT_EQ(f.category, "fx");
    ASSERT_EQ(f.params.size(), 1u);
    EXPECT_EQ(f.params[0].default_value, 0.5f);
    EXPECT_EQ(f.params[0].scaling, "lin");
}

TEST(InterfaceJson, WhiteSpaceAroundTheObjectReads) {
    EXPECT_EQ(read_ok(" \t\r\n{\"module\":\"m\"}\n\n ").module, "m");
}

struct Refusal {
    const char* text;
    const char* fault; // a part of the description
};

TEST(InterfaceJson, Refusals) {
    const char* jack_in = "data did not match any variant of untagged enum Input";
    // A jack that matches neither of its forms gives one general message, so a wrong signal word,
    // a repeated name and a missing name can't be told apart by the text.
    const char* jack_out = "data did not match any variant of untagged enum Output";
    const Refusal cases[] = {
        {"", "EOF while parsing a value"},
        {"  \n ", "EOF while parsing a value"},
        {"[]", "struct Interface"},
        {"5", "invalid type: integer `5`, expected struct Interface"},
        {R"({"category":"x"})", "missing field `module`"},
        {R"({"module":"m","category":"x","category":"x"})", "duplicate field `category`"},
        {R"({"module":"m","params":[{"name":"a","name":"a","min":0,"max":1,"default":0}]})",
         "duplicate field `name`"},
        {R"({"module":"m","params":[{"name":"a"}]})", "missing field `min`"},
        {R"({"module":"m","params":[{"min":0}]})", "missing field `name`"},
        {R"({"module":"m","params":[{"name":"a","min":0,"default":0}]})", "missing field `max`"},
        {R"({"module":"m","params":[5]})", "struct Param"},
        {R"({"module":"m","params":[{"name":"a","min":0,"max":1e400,"default":0}]})",
         "number out of range"},
        {R"({"module":"m","vendor":null})", "invalid type: null"},
        {R"({"module":"m","midi":null})", "invalid type: null"},
        {R"({"module":"m","inputs":[5]})", jack_in},
        {R"({"module":"m","inputs":[null]})", jack_in},
        {R"({"module":"m","inputs":[{"name":"a","signal":"Audio"}]})", jack_in},
        {R"({"module":"m","inputs":[{"name":"a","signal":"CV"}]})", jack_in},
        {R"({"module":"m","inputs":[{"name":"a","name":"b"}]})", jack_in},
        {R"({"module":"m","inputs":[{"signal":"cv"}]})", jack_in},
        {R"({"module":"m","inputs":[{"name":"a","pitch":1}]})", jack_in},
        {R"({"module":"m","outputs":[{"name":"a","signal":"loud"}]})", jack_out},
        {R"({"module":"m","outputs":[[]]})", jack_out},
        {R"({"module":"m"} {"module":"n"})", "trailing characters"},
        {R"({"module":"m"}x)", "trailing characters"},
    };
    for (const Refusal& c : cases) {
        auto r = Interface::from_json(c.text);
        // ASSERT, not EXPECT, since error() is read next and has a meaning only on a failed
        // result. The first text that reads by mistake therefore ends the whole loop.
        ASSERT_FALSE(r.ok()) << c.text;
        EXPECT_THAT(r.error(), HasSubstr(c.fault)) << c.text;
        EXPECT_THAT(r.error(), HasSubstr(" at line ")) << c.text;
    }
}

TEST(InterfaceJson, FaultsCarryLineAndColumn) {
    // The untagged jack fault stands where the jack's value ends.
    auto r = Interface::from_json("{\"module\":\"m\",\n\"inputs\":[{\"name\":5}]}");
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error(),
              "data did not match any variant of untagged enum Input at line 2 column 20");
    auto dup = Interface::from_json("{\"module\":\"m\",\n  \"module\":\"m\"}");
    ASSERT_FALSE(dup.ok());
    EXPECT_EQ(dup.error(), "duplicate field `module` at line 2 column 10");
}

TEST(InterfaceJson, NestingDeeperThanTheLimitFails) {
    // The outer object counts as a level too: 1 + 127 arrays makes 128 and is refused, 1 + 126
    // makes 127 and reads. The limit holds even though x is an unknown key whose value is skipped.
    std::string deep =
        R"({"module":"m","x":)" + std::string(127, '[') + std::string(127, ']') + "}";
    EXPECT_THAT(Interface::from_json(deep).error(), StartsWith("recursion limit exceeded"));
    std::string fits =
        R"({"module":"m","x":)" + std::string(126, '[') + std::string(126, ']') + "}";
    EXPECT_TRUE(Interface::from_json(fits).ok());
}

// The name is what follows the last slash, or the whole text without one. A maker exists only for
// three parts of which the first is native, so a fourth part or another first word gives nullopt.
// An empty middle part still counts: "native//Delay" has the maker "", which is not the same as
// having none.
TEST(InterfaceNames, NameAndMaker) {
    struct Case {
        const char* module;
        const char* name;
        std::optional<std::string_view> maker;
    };
    const Case cases[] = {
        {"native/Acme/Delay", "Delay", "Acme"}, {"Delay", "Delay", std::nullopt},
        {"native/Acme/", "", "Acme"},           {"native//Delay", "Delay", ""},
        {"native/Acme", "Acme", std::nullopt},  {"native/Acme/Delay/2", "2", std::nullopt},
        {"faust/Delay", "Delay", std::nullopt}, {"native", "native", std::nullopt},
    };
    for (const Case& c : cases) {
        Interface f;
        f.module = c.module;
        EXPECT_EQ(f.name(), c.name) << c.module;
        EXPECT_EQ(f.maker(), c.maker) << c.module;
    }
}

} // namespace
} // namespace ruvazidiv
