/*
 * Checks how patch records are read from JSON, with the exact error texts, and how they are
 * written back in compact form. Most tests start with a table of bad values run through a helper
 * that wraps each in a small patch, then read valid text and compare the records and the output.
 * Records may be written as maps or as arrays in field order, and both forms are covered. The
 * output uses maps and leaves out many fields that are at their defaults.
 */
#include "fixtures.hpp"

#include "rovivev/patch/patch.hpp"

#include <gtest/gtest.h>

using namespace rovivev::patch;

namespace {

// The tests do not use the member directly; it is built before each test and lives until the test
// ends.
class RecordJson : public ::testing::Test {
    fixtures::Standard fixture;
};

// Reads a patch whose member `key` holds `value`; "ok" or the error message
// without its position.
std::string member(std::string_view key, std::string_view value, Patch* out = nullptr) {
    std::string text =
        R"({"modules": [], "cables": [], ")" + std::string(key) + "\": " + std::string(value) + "}";
    // The text above already has empty modules and cables lists. For these two keys it is built
    // anew with only the other list, or the member would appear twice.
    if (key == "modules" || key == "cables")
        text = "{\"" + std::string(key == "modules" ? "cables" : "modules") + "\": [], \"" +
               std::string(key) + "\": " + std::string(value) + "}";
    auto r = Patch::from_json(text);
    if (!r) {
        std::string m = r.error().text;
        // The last match is cut, as a message may itself quote names from the input. Without a
        // match rfind gives npos and the whole message is kept.
        return m.substr(0, m.rfind(" at line"));
    }
    // Written on success only, so out keeps its earlier content after an error.
    if (out)
        *out = *r;
    return "ok";
}

// Cuts the single module record out of the patch text. The other lists of this patch are empty, so
// the first "[{" opens the modules list. The cut ends at the first "}]", so the record must not
// contain that pair itself.
std::string module_json(const ModuleInst& m) {
    Patch p;
    p.modules = {m};
    std::string compact = p.to_compact_json();
    std::size_t b = compact.find("[{") + 1;
    return compact.substr(b, compact.find("}]", b) - b + 1);
}

} // namespace

// kind and id are required, and an empty record reports kind. An id has to be written as an
// integer: 1.0 is refused although it is whole, and 4294967296 is 2^32, one more than a u32 holds.
TEST_F(RecordJson, ModuleErrors) {
    // A pos with one number is reported as too short. With three, the reader already has its two
    // values and finds something other than the closing bracket, hence the trailing characters.
    // The same goes for a whole record in array form, which here ends before the required id.
    struct Case {
        // name, params, modes and area refuse null, unlike the optional fields such as pos and
        // file, where null means unset.
        const char* value;
        const char* expected;
    } cases[] = {
        {R"([{}])", "missing field `kind`"},
        {R"([{"kind": "kel/VCO"}])", "missing field `id`"},
        {R"([{"kind": "kel/VCO", "id": 1, "area": "Fx"}])",
         "unknown variant `Fx`, expected `voice` or `fx`"},
        {R"([{"kind": "kel/VCO", "id": 1.0}])", "invalid type: floating point `1.0`, expected u32"},
        {R"([{"kind": "kel/VCO", "id": -1}])", "invalid value: integer `-1`, expected u32"},
        {R"([{"kind": "kel/VCO", "id": 4294967296}])",
         "invalid value: integer `4294967296`, expected u32"},
        {R"([{"kind": "kel/VCO", "id": 1, "pos": [3]}])",
         "invalid length 1, expected a tuple of size 2"},
        {R"([{"kind": "kel/VCO", "id": 1, "pos": [1, 2, 3]}])", "trailing characters"},
        {R"([{"kind": "kel/VCO", "id": 1, "pos": [256, 0]}])",
         "invalid value: integer `256`, expected u8"},
        {R"([{"kind": "kel/VCO", "id": 1, "name": null}])",
         "invalid type: null, expected a string"},
        {R"([{"kind": "kel/VCO", "id": 1, "params": null}])",
         "invalid type: null, expected a sequence"},
        {R"([{"kind": "kel/VCO", "id": 1, "modes": null}])",
         "invalid type: null, expected a sequence"},
        {R"([{"kind": "kel/VCO", "id": 1, "area": null}])",
         "invalid type: null, expected variant identifier"},
        {R"([{"kind": "kel/VCO", "id": 1, "kind": "x"}])", "duplicate field `kind`"},
        {R"([["kel/VCO"]])", "invalid length 1, expected struct ModuleInst with 11 elements"},
        {R"([5])", "invalid type: integer `5`, expected struct ModuleInst"},
        {R"({})", "invalid type: map, expected a sequence"},
    };
    // The last case gives a map for the whole list, so its error is about the list and not about a
    // record.
    for (const Case& c : cases)
        EXPECT_EQ(member("modules", c.value), c.expected) << c.value;
}

TEST_F(RecordJson, ModulesReadAndWriteBack) {
    Patch p;
    ASSERT_EQ(member("modules", R"([{"kind": "kel/VCO", "id": 1}])", &p), "ok");
    ModuleInst plain{.kind = "kel/VCO", .id = 1};
    EXPECT_EQ(p.modules, std::vector<ModuleInst>{plain});
    // params is written even when it is empty, while the other fields are left out at their
    // defaults.
    EXPECT_EQ(module_json(plain), R"({"kind":"kel/VCO","id":1,"params":[]})");

    // Null leaves an optional field unset, whole numbers are accepted as params, and the unknown
    // member note is skipped together with its nested content.
    ASSERT_EQ(member("modules", R"([{"kind": "k", "id": 2, "area": "voice", "type_id": null,
        "pos": null, "x": null, "file": null, "text": null, "params": [0, -8, 600],
        "note": {"a": [1]}}])",
                     &p),
              "ok");
    EXPECT_EQ(p.modules[0].params, (std::vector<float>{0.0f, -8.0f, 600.0f}));
    EXPECT_FALSE(p.modules[0].type_id || p.modules[0].pos || p.modules[0].x || p.modules[0].file ||
                 p.modules[0].text);
    // The area was given as voice, but that is the default and so it is not written back. Whole
    // params come out with a decimal point.
    EXPECT_EQ(module_json(p.modules[0]), R"({"kind":"k","id":2,"params":[0.0,-8.0,600.0]})");

    // An array may stop after the last required field, here id, and the rest takes defaults. An
    // enum value may also be a map from its name to null, as with fx.
    ASSERT_EQ(member("modules", R"([["kel/VCO", 7], ["k", 8, 3, {"fx": null}, "n", [1, 2], 35,
        [1.5], [4], "f", "t"]])",
                     &p),
              "ok");
    EXPECT_EQ(p.modules[0], (ModuleInst{.kind = "kel/VCO", .id = 7}));
    // Gives each of the eleven fields a value that has to be written, so the text below shows all
    // of them and their order.
    ModuleInst full{.kind = "k",
                    .id = 8,
                    .type_id = 3,
                    .area = Area::fx,
                    .name = "n",
                    .pos = std::array<std::uint8_t, 2>{1, 2},
                    .x = 35,
                    .params = {1.5f},
                    .modes = {4},
                    .file = "f",
                    .text = "t"};
    EXPECT_EQ(p.modules[1], full);
    EXPECT_EQ(module_json(full), R"({"kind":"k","id":8,"type_id":3,"area":"fx","name":"n",)"
                                 R"("pos":[1,2],"x":35,"params":[1.5],"modes":[4],"file":"f",)"
                                 R"("text":"t"})");
}

// from, from_port, to and to_port are required. When several are missing the first in field order
// is named, so a record with only to_port reports from. The array form has eight places: three
// elements end before to_port, and a ninth is trailing.
TEST_F(RecordJson, Cables) {
    struct Case {
        // from_input and amount refuse null, while color and to_param below take it as unset. 1e39
        // is valid JSON but lies above the largest float, about 3.4e38.
        const char* value;
        const char* expected;
    } errors[] = {
        {R"([{"from": 1, "from_port": 0, "to": 2}])", "missing field `to_port`"},
        {R"([{"to_port": 0}])", "missing field `from`"},
        {R"([[1, 0, 2]])", "invalid length 3, expected struct CableSpec with 8 elements"},
        {R"([[1, 0, 2, 0, false, null, null, 1, 0]])", "trailing characters"},
        {R"([{"from": 1, "from_port": 0, "to": 2, "to_port": 0, "from_input": null}])",
         "invalid type: null, expected a boolean"},
        {R"([{"from": 1, "from_port": 0, "to": 2, "to_port": 0, "amount": null}])",
         "invalid type: null, expected f32"},
        {R"([{"from": 1, "from_port": 0, "to": 2, "to_port": 0, "amount": 1e39}])",
         "number out of range"},
        {R"([{"from": 1, "from_port": -1, "to": 2, "to_port": 0}])",
         "invalid value: integer `-1`, expected u64"},
    };
    for (const Case& c : errors)
        EXPECT_EQ(member("cables", c.value), c.expected) << c.value;

    Patch p;
    // The second cable is an array in the order from, from_port, to, to_port, from_input, color,
    // to_param and amount.
    ASSERT_EQ(member("cables", R"([{"from": 3, "from_port": 0, "to": 2, "to_port": 9999,
        "to_param": 4, "amount": 0.5625, "color": null}, [1, 2, 3, 4, true, 0, null, 1]])",
                     &p),
              "ok");
    // to_knob gives its cable the port 9999 next to the param, so the text has to carry both to
    // compare equal.
    EXPECT_EQ(p.cables[0], CableSpec::to_knob(3, 0, 2, 4, 0.5625f));
    EXPECT_EQ(
        p.cables[1],
        (CableSpec{
            .from = 1, .from_port = 2, .to = 3, .to_port = 4, .from_input = true, .color = 0}));
    // from_input is false and color is unset here, so neither is written.
    std::string text = p.to_compact_json();
    EXPECT_NE(text.find(R"({"from":3,"from_port":0,"to":2,"to_port":9999,"to_param":4,)"
                        R"("amount":0.5625})"),
              std::string::npos);
    // An amount of 1 is the default and is left out. Color 0 is written, because it is a set value
    // and differs from no color.
    EXPECT_NE(text.find(R"({"from":1,"from_port":2,"to":3,"to_port":4,"from_input":true,)"
                        R"("color":0})"),
              std::string::npos);
}

// All five fields of a morph in the patch are required. A min above max is accepted, since a morph
// with a negative range is stored in just that way. Unknown members such as note are skipped.
TEST_F(RecordJson, MorphsAndVariations) {
    // Fixed arrays must have their exact length, 8 for morph_modes and 4 for arpeggiator. One
    // element too few is a length error, one too many gives trailing characters.
    struct Case {
        const char* key;
        // Integers are held to the range of their type: 256 is one above u8 and -129 one below i8.
        // A flag such as active does not take 1 for true.
        const char* value;
        // In array form a variation has four places, params, morphs, dials and settings, so a
        // fifth element is trailing.
        const char* expected;
    } cases[] = {
        {"morphs", R"([{"knob": 0, "module": 1, "param": 0}])", "missing field `min`"},
        {"morphs", R"([{"module": 1, "param": 0, "min": 0}])", "missing field `knob`"},
        {"morphs", R"([[0, 1, 0, 0]])",
         "invalid length 4, expected struct MorphSpec with 5 elements"},
        {"morphs", R"([{"knob": 1.0, "module": 1, "param": 0, "min": 0, "max": 1}])",
         "invalid type: floating point `1.0`, expected u64"},
        {"morphs", R"([{"knob": 1, "module": 1, "param": 0, "min": 3, "max": 1, "note": 1}])",
         "ok"},
        {"variations", R"([{"morphs": [[0, 1, 2]]}])",
         "invalid length 3, expected struct MorphRange with 4 elements"},
        {"variations", R"([{"settings": null}])",
         "invalid type: null, expected struct PatchSettings"},
        {"variations", R"([{"dials": null}])", "invalid type: null, expected a sequence"},
        {"variations", R"([{"dials": [], "dials": []}])", "duplicate field `dials`"},
        {"variations", R"([{"params": [[12, 3]]}])",
         "invalid length 2, expected a tuple of size 3"},
        {"variations", R"([{"params": [[12, 3, 0.5, 1]]}])", "trailing characters"},
        {"variations", R"([{"settings": {"morph_modes": [0,0,0,0,0,0,0]}}])",
         "invalid length 7, expected an array of length 8"},
        {"variations", R"([{"settings": {"morph_modes": [0,0,0,0,0,0,0,0,0]}}])",
         "trailing characters"},
        {"variations", R"([{"settings": {"arpeggiator": []}}])",
         "invalid length 0, expected an array of length 4"},
        {"variations", R"([{"settings": {"volume": 256}}])",
         "invalid value: integer `256`, expected u8"},
        {"variations", R"([{"settings": {"volume": -1}}])",
         "invalid value: integer `-1`, expected u8"},
        {"variations", R"([{"settings": {"octave_shift": -129}}])",
         "invalid value: integer `-129`, expected i8"},
        {"variations", R"([{"settings": {"active": 1}}])",
         "invalid type: integer `1`, expected a boolean"},
        {"variations", R"([5])", "invalid type: integer `5`, expected struct Variation"},
        {"variations", R"([[[], [], [], {}, 1]])", "trailing characters"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(member(c.key, c.value), c.expected) << c.value;

    Patch p;
    // Covers an empty map, an array that stops after morphs, and settings given both as a map and
    // as an array.
    ASSERT_EQ(member("variations", R"([{}, [[[1, 2, 1]], []],
        {"settings": {"volume": 200, "octave_shift": -128}},
        {"settings": [[1, 0, 0, 0, 0, 0, 0, 0], 90]}])",
                     &p),
              "ok");
    EXPECT_EQ(p.variations[0], Variation{});
    EXPECT_EQ(p.variations[1].params, (std::vector<ParamValue>{{1, 2, 1.0f}}));
    // No limit tighter than the type applies on reading: volume 200 is kept as it is, and -128 is
    // the lowest value of an i8.
    EXPECT_EQ(p.variations[2].settings.volume, 200);
    EXPECT_EQ(p.variations[2].settings.octave_shift, -128);
    EXPECT_EQ(p.variations[3].settings.morph_modes[0], 1);
    EXPECT_EQ(p.variations[3].settings.volume, 90);
    // The settings array ends after the volume, and what follows takes its default and not zero.
    EXPECT_EQ(p.variations[3].settings.bend_range, 2);

    Patch one;
    one.variations = {Variation{}};
    // params and settings are written in full even at their defaults, while the empty morphs and
    // dials are left out. A changed default for any setting therefore shows up as a mismatch in
    // this text.
    EXPECT_NE(one.to_compact_json().find(
                  R"("variations":[{"params":[],"settings":{"morph_modes":[0,0,0,0,0,0,0,0],)"
                  R"("volume":100,"active":true,"glide":0,"glide_time":0,"bend":true,)"
                  R"("bend_range":2,"vibrato":0,"vibrato_cents":50,"vibrato_rate":64,)"
                  R"("arpeggiator":[0,0,0,0],"octave_shift":0,"sustain":true}}])"),
              std::string::npos);
}

// A target is a map with exactly one key, module or setting, whose value holds two numbers as a
// map or an array. No key or two keys give a length error. A bare string counts as a variant
// without content, so "module" alone is refused even though the name is known.
TEST_F(RecordJson, AssignmentsAndTargets) {
    // An unknown name gives the same error as a string and as a key, so the name is judged before
    // the content.
    struct Case {
        const char* key;
        const char* value;
        const char* expected;
    } cases[] = {
        {"controllers", R"([{"cc": 256, "target": {"module": [1, 0]}}])",
         "invalid value: integer `256`, expected u8"},
        {"knobs", R"([{"knob": -1, "target": {"module": [1, 0]}}])",
         "invalid value: integer `-1`, expected u8"},
        {"knobs", R"([{"knob": 1}])", "missing field `target`"},
        {"knobs", R"([[1]])", "invalid length 1, expected struct KnobAssign with 2 elements"},
        {"knobs", R"([[1, {"module": [1, 0]}, 3]])", "trailing characters"},
        {"controllers", R"([{"cc": 1, "target": "module"}])",
         "invalid type: unit variant, expected struct variant"},
        {"controllers", R"([{"cc": 1, "target": "knob"}])",
         "unknown variant `knob`, expected `module` or `setting`"},
        {"controllers", R"([{"cc": 1, "target": {"knob": {}}}])",
         "unknown variant `knob`, expected `module` or `setting`"},
        {"controllers",
         R"([{"cc": 1, "target": {"module": {"module": 1, "param": 0}, "setting": {"block": 1, "param": 0}}}])",
         "invalid length 2, expected map with a single key"},
        {"controllers", R"([{"cc": 1, "target": {}}])",
         "invalid length 0, expected map with a single key"},
        {"controllers", R"([{"cc": 1, "target": {"setting": {"block": 1.0, "param": 0}}}])",
         "invalid type: floating point `1.0`, expected u8"},
        {"controllers", R"([{"cc": 1, "target": {"setting": [1]}}])",
         "invalid length 1, expected struct variant ParamRef::Setting with 2 elements"},
        {"controllers", R"([{"cc": 1, "target": {"module": 5}}])",
         "invalid type: integer `5`, expected struct variant ParamRef::Module"},
        {"labels", R"([{"target": {"setting": [1, 8]}, "names": [1]}])",
         "invalid type: integer `1`, expected a string"},
        {"labels", R"([[{"setting": [1, 8]}]])",
         "invalid length 1, expected struct ParamLabel with 2 elements"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(member(c.key, c.value), c.expected) << c.value;

    Patch p;
    ASSERT_EQ(member("controllers",
                     R"([{"cc": 7, "target": {"setting": {"block": 2, "param": 0}}}])", &p),
              "ok");
    EXPECT_EQ(p.controllers, (std::vector<CtrlAssign>{{7, ParamRef::setting(2, 0)}}));
    EXPECT_NE(p.to_compact_json().find(
                  R"("controllers":[{"cc":7,"target":{"setting":{"block":2,"param":0}}}])"),
              std::string::npos);
    // In array form the module comes before the param. In a map the order is free, so the second
    // entry, which has param first, becomes module 5 with param 2.
    ASSERT_EQ(member("knobs", R"([[3, {"module": [12, 4]}], {"knob": 1, "target":
        {"module": {"param": 2, "module": 5}}, "comment": "x"}])",
                     &p),
              "ok");
    EXPECT_EQ(p.knobs,
              (std::vector<KnobAssign>{{3, ParamRef::module(12, 4)}, {1, ParamRef::module(5, 2)}}));
    // The entry was read as an array, yet it is written as a map.
    EXPECT_NE(p.to_compact_json().find(
                  R"("knobs":[{"knob":3,"target":{"module":{"module":12,"param":4}}},)"),
              std::string::npos);
    ASSERT_EQ(member("labels", R"([[{"setting": [1, 8]}, ["Lead"]], {"target": {"module": [1, 0]},
        "names": []}])",
                     &p),
              "ok");
    EXPECT_EQ(p.labels, (std::vector<ParamLabel>{{ParamRef::setting(1, 8), {"Lead"}},
                                                 {ParamRef::module(1, 0), {}}}));
    // An empty names list is still written, and the label itself is kept.
    EXPECT_NE(p.to_compact_json().find(R"("names":[]})"), std::string::npos);
    EXPECT_EQ(ParamRef::macro(11), ParamRef::setting(8, 3)); // macro 12 of the interface
}

// name and modules are required. category stands between them in array form but is optional.
TEST_F(RecordJson, CompositeDefinitions) {
    // Errors inside nested records come through as they are: the missing modules in the last case
    // belong to the inner B, as A has its own list. A null panel passes as no panel, while an
    // empty panel map lacks its height.
    struct Case {
        const char* value;
        // Both array cases report length 2, although one has a single element. A missing category
        // is filled in, so the reader first fails at the third place, modules, and the number is
        // the count of places before it.
        const char* expected;
    } cases[] = {
        {R"([{"modules": []}])", "missing field `name`"},
        {R"([{"name": "A"}])", "missing field `modules`"},
        {R"([["A", "cat"]])", "invalid length 2, expected struct CompositeDef with 10 elements"},
        {R"([["A"]])", "invalid length 2, expected struct CompositeDef with 10 elements"},
        {R"([{"name": "A", "modules": [], "name": "B"}])", "duplicate field `name`"},
        {R"([{"name": "A", "modules": [], "params": [{"name": "x", "module": 1}]}])",
         "missing field `index`"},
        {R"([{"name": "A", "modules": [], "inputs": [{"name": "x", "to": [[1]]}]}])",
         "invalid length 1, expected a tuple of size 2"},
        {R"([{"name": "A", "modules": [], "panel": {}}])", "missing field `height`"},
        {R"([{"name": "A", "modules": [], "panel": null, "composites": [{"name": "B"}]}])",
         "missing field `modules`"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(member("composites", c.value), c.expected) << c.value;

    Patch p;
    // Three elements are enough for A, as the fields after modules have defaults. The unknown
    // member x of B is skipped.
    ASSERT_EQ(member("composites", R"([["A", "custom", []], {"name": "B", "modules": [],
        "panel": {"height": 2, "modes": [[0, 1, 2]]}, "x": 1}])",
                     &p),
              "ok");
    EXPECT_EQ(p.composites[0].category, "custom");
    // A mode in array form is index, x and y, so the last number is y.
    EXPECT_EQ(p.composites[1].panel->modes[0].y, 2.0f);
    std::string text = p.to_compact_json();
    // The five lists from modules to params are written even when empty. The category custom and
    // the absent panel of A are left out. height, x and y gain a decimal point as floats, while
    // index stays an integer.
    EXPECT_NE(text.find(R"("composites":[{"name":"A","modules":[],"cables":[],"inputs":[],)"
                        R"("outputs":[],"params":[]},{"name":"B","modules":[],"cables":[],)"
                        R"("inputs":[],"outputs":[],"params":[],"panel":{"height":2.0,)"
                        R"("modes":[{"index":0,"x":1.0,"y":2.0}]}}])"),
              std::string::npos)
        << text;
}
