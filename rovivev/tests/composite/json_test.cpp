/*
 * Pins down the JSON text of a composite definition, both ways. `full` supplies a sample that the
 * writing and round-trip tests share, and `read` reduces a parse to its bare message for the table
 * of errors. The texts are compared byte for byte, so a change in field order, spacing or number
 * format fails here. The final test covers the rewriting of old cables that happens during
 * reading.
 */
#include "../patch/fixtures.hpp"

#include "rovivev/composite/composite.hpp"

#include <gtest/gtest.h>

using namespace rovivev;
using composite::CompositeDef;
using patch::CableSpec;
using patch::ModuleInst;

namespace {

class CompositeJson : public ::testing::Test {
protected:
    fixtures::Standard fixture;

    // One of everything, nested once, with a panel.
    static CompositeDef full() {
        CompositeDef inner;
        inner.name = "In";
        inner.modules = {ModuleInst{.kind = "kel/Mixer", .id = 1}};

        CompositeDef d;
        // The quotes in the name check that they are escaped in the text.
        d.name = "Voice \"A\"";
        // Differs from the default "custom" by its capital letter, so it is written out; the inner
        // definition keeps the default and its text has no category.
        d.category = "Custom";
        d.modules = {ModuleInst{.kind = "kel/VCO", .id = 4, .params = {0.5f}},
                     ModuleInst{.kind = "composite/In", .id = 7}};
        d.cables = {CableSpec{.from = 4, .from_port = 0, .to = 7, .to_port = 1, .amount = 0.5f}};
        d.inputs = {{"Pitch", {{4, 0}, {7, 0}}}};
        d.outputs = {{"Out", {7, 0}}};
        d.params = {{"Tune", 4, 0}};
        d.modes = {{"Wave", 4, 0}};
        d.composites = {inner};
        // The three empty lists must not appear in the written panel, which shows just the height
        // and the params.
        d.panel = composite::Layout{2.5f, {{0, 1.0f, 0.25f}}, {}, {}, {}};
        return d;
    }

    // The message of a failed read without its position, or "ok".
    static std::string read(std::string_view text) {
        auto r = CompositeDef::from_json(text);
        if (r)
            return "ok";
        const std::string& m = r.error();
        // Cuts at the last " at line", so a match earlier in the message does no harm. If there is
        // none, rfind gives npos and the whole message is kept.
        return m.substr(0, m.rfind(" at line"));
    }
};

} // namespace

TEST_F(CompositeJson, PrettyTextByteForByte) {
    // The literal is raw, so its indentation and line breaks are part of the expected value and
    // can't be reformatted. Floats keep a decimal point, as in 1.0, ids and indices have none, and
    // an empty list stays on one line.
    EXPECT_EQ(full().to_json(), R"({
  "name": "Voice \"A\"",
  "category": "Custom",
  "modules": [
    {
      "kind": "kel/VCO",
      "id": 4,
      "params": [
        0.5
      ]
    },
    {
      "kind": "composite/In",
      "id": 7,
      "params": []
    }
  ],
  "cables": [
    {
      "from": 4,
      "from_port": 0,
      "to": 7,
      "to_port": 1,
      "amount": 0.5
    }
  ],
  "inputs": [
    {
      "name": "Pitch",
      "to": [
        [
          4,
          0
        ],
        [
          7,
          0
        ]
      ]
    }
  ],
  "outputs": [
    {
      "name": "Out",
      "from": [
        7,
        0
      ]
    }
  ],
  "params": [
    {
      "name": "Tune",
      "module": 4,
      "index": 0
    }
  ],
  "modes": [
    {
      "name": "Wave",
      "module": 4,
      "index": 0
    }
  ],
  "composites": [
    {
      "name": "In",
      "modules": [
        {
          "kind": "kel/Mixer",
          "id": 1,
          "params": []
        }
      ],
      "cables": [],
      "inputs": [],
      "outputs": [],
      "params": []
    }
  ],
  "panel": {
    "height": 2.5,
    "params": [
      {
        "index": 0,
        "x": 1.0,
        "y": 0.25
      }
    ]
  }
})");
}

TEST_F(CompositeJson, CompactTextByteForByte) {
    // Adjacent literals join without a break, so the expected text is a single line with no space
    // between tokens. It holds the same fields in the same order as the pretty form.
    EXPECT_EQ(full().to_compact_json(),
              R"({"name":"Voice \"A\"","category":"Custom","modules":[{"kind":"kel/VCO","id":4,)"
              R"("params":[0.5]},{"kind":"composite/In","id":7,"params":[]}],"cables":[{"from":4,)"
              R"("from_port":0,"to":7,"to_port":1,"amount":0.5}],"inputs":[{"name":"Pitch","to":)"
              R"([[4,0],[7,0]]}],"outputs":[{"name":"Out","from":[7,0]}],"params":[{"name":"Tune",)"
              R"("module":4,"index":0}],"modes":[{"name":"Wave","module":4,"index":0}],)"
              R"("composites":[{"name":"In","modules":[{"kind":"kel/Mixer","id":1,"params":[]}],)"
              R"("cables":[],"inputs":[],"outputs":[],"params":[]}],"panel":{"height":2.5,)"
              R"("params":[{"index":0,"x":1.0,"y":0.25}]}})");

    // The smallest definition: lists always written, the rest left out.
    CompositeDef empty;
    EXPECT_EQ(empty.to_compact_json(),
              R"({"name":"","modules":[],"cables":[],"inputs":[],"outputs":[],"params":[]})");
    // Both forms leave out the same things: the default category, the empty modes and composites,
    // and the absent panel.
    EXPECT_EQ(empty.to_json(), "{\n"
                               "  \"name\": \"\",\n"
                               "  \"modules\": [],\n"
                               "  \"cables\": [],\n"
                               "  \"inputs\": [],\n"
                               "  \"outputs\": [],\n"
                               "  \"params\": []\n"
                               "}");
}

TEST_F(CompositeJson, ReadsBackWhatItWrites) {
    CompositeDef d = full();
    auto back = CompositeDef::from_json(d.to_json());
    ASSERT_TRUE(back) << back.error();
    EXPECT_EQ(*back, d);
    // Equal texts as well as equal values: a field that the comparison ignored would still show up
    // here.
    EXPECT_EQ(back->to_compact_json(), d.to_compact_json());
    EXPECT_TRUE(back->same_as(d));

    // A copy has the same identity; the order of the knobs is part of it.
    CompositeDef copy = d;
    EXPECT_EQ(copy.to_compact_json(), d.to_compact_json());
    // A second knob is needed to have an order that can be swapped.
    copy.params.push_back({"Fine", 4, 1});
    CompositeDef swapped = copy;
    std::swap(swapped.params[0], swapped.params[1]);
    // An instance addresses its exported knobs by position, so swapped knobs would send its stored
    // values to the wrong inner ones. The two must therefore count as different definitions.
    EXPECT_NE(swapped.to_compact_json(), copy.to_compact_json());
}

TEST_F(CompositeJson, DefaultsAndWhatIsSkipped) {
    auto d = CompositeDef::from_json(R"( {"name": "P", "modules": [], "panel": null,
        "extra": {"a": [1, {"b": 2}]}, "inputs": [{"name": "I", "to": [], "more": 3}]} )"
                                     "\n\n");
    // Unknown keys are skipped with all they contain, at the top and inside an input, and white
    // space around the object is accepted.
    ASSERT_TRUE(d) << d.error();
    EXPECT_EQ(d->category, "custom");
    // A null panel reads as no panel.
    EXPECT_FALSE(d->panel);
    EXPECT_EQ(d->inputs.size(), 1u);
    // What was skipped is not kept for writing, and the lists missing from the input come back as
    // empty ones.
    EXPECT_EQ(d->to_compact_json(), R"({"name":"P","modules":[],"cables":[],"inputs":[{"name":)"
                                    R"("I","to":[]}],"outputs":[],"params":[]})");

    CompositeDef custom;
    custom.category = "custom";
    // A category set to "custom" by hand is left out just like one that was never set.
    EXPECT_EQ(custom.to_compact_json().find("category"), std::string::npos);
}

TEST_F(CompositeJson, ReadingErrors) {
    // 2^32, one more than the largest u32.
    const std::string big = "4294967296";
    // A jack has to be a pair, and the message depends on the side it fails on: three numbers give
    // "trailing characters", one gives the invalid length. In the depth cases the outer object
    // takes one level, so 126 brackets make 127 and still pass, while 127 make 128.
    struct Case {
        std::string text;
        const char* message;
    } cases[] = {
        {R"({"modules": []})", "missing field `name`"},
        {R"({"name": "A"})", "missing field `modules`"},
        {R"({"name": "A", "modules": [], "params": [{"module": 1, "index": 0}]})",
         "missing field `name`"},
        {R"({"name": "A", "modules": [], "modes": [{"name": "m", "index": 0}]})",
         "missing field `module`"},
        {R"({"name": "A", "modules": [], "inputs": [{"name": "i"}]})", "missing field `to`"},
        {R"({"name": "A", "modules": [], "outputs": [{"name": "o"}]})", "missing field `from`"},
        {R"({"name": "A", "modules": [], "panel": {}})", "missing field `height`"},
        {R"({"name": "A", "modules": [], "panel": {"height": 1, "inputs": [{"index": 0,)"
         R"( "x": 1}]}})",
         "missing field `y`"},
        {R"({"name": "A", "modules": [], "name": "B"})", "duplicate field `name`"},
        {R"({"name": 5, "modules": []})", "invalid type: integer `5`, expected a string"},
        {R"({"name": "A", "modules": [], "outputs": [{"name": "o", "from": [1, 2, 3]}]})",
         "trailing characters"},
        {R"({"name": "A", "modules": [], "outputs": [{"name": "o", "from": [1]}]})",
         "invalid length 1, expected a tuple of size 2"},
        {R"({"name": "A", "modules": [], "params": [{"name": "k", "module": )" + big +
             R"(, "index": 0}]})",
         "invalid value: integer `4294967296`, expected u32"},
        {R"({"name": "A", "modules": []} {})", "trailing characters"},
        {R"({"name": "A", "modules": []} x)", "trailing characters"},
        {R"(["A", "custom", []])", "invalid type: sequence, expected struct CompositeDef"},
        {R"({"name": "A", "modules": [)", "EOF while parsing a list"},
        // 127 levels read, the object counted; a 128th does not.
        {R"({"name": "A", "modules": [], "x": )" + std::string(126, '[') + std::string(126, ']') +
             "}",
         "ok"},
        {R"({"name": "A", "modules": [], "x": )" + std::string(127, '[') + std::string(127, ']') +
             "}",
         "recursion limit exceeded"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(read(c.text), c.message) << c.text;

    // The position is that of the second key.
    auto r = CompositeDef::from_json("{\"name\": \"A\",\n \"modules\": [], \"name\": \"B\"}");
    ASSERT_FALSE(r);
    // The column is where the key ends: in the second line the repeated "name" fills columns 17 to
    // 22 with its quotes.
    EXPECT_EQ(r.error(), "duplicate field `name` at line 2 column 22");
}

TEST_F(CompositeJson, ReadingMigrates) {
    // A cable into the filter's retired FM input becomes a cable into its
    // exponential 20 Hz .. 20 kHz Freq knob; the depth knob halves it.
    auto d = CompositeDef::from_json(R"({"name": "F", "modules": [
        {"kind": "kel/VCO", "id": 1},
        {"kind": "kel/SVF", "id": 2, "params": [1000, 0, 0, 1]},
        {"kind": "kel/SVF", "id": 3, "params": [1000, 0, 0, 0.5]}],
      "cables": [{"from": 1, "from_port": 0, "to": 2, "to_port": 2},
                 {"from": 1, "from_port": 0, "to": 3, "to_port": 2}]})");
    ASSERT_TRUE(d) << d.error();
    // Each old cable is converted in place, so the count stays at two.
    ASSERT_EQ(d->cables.size(), 2u);
    // The target is now a knob: to_param holds its index, 0 for Freq, and to_port the fixed marker
    // `knob_port` in place of input 2.
    EXPECT_EQ(d->cables[0].to_param, std::optional<std::uint64_t>(0));
    EXPECT_EQ(d->cables[0].to_port, patch::knob_port);
    EXPECT_NEAR(d->cables[0].amount, 1.0034, 1e-4);
    // The last of the four params is 0.5 on module 3 and 1 on module 2, so this amount is about
    // 0.5017.
    EXPECT_NEAR(d->cables[1].amount, 1.0034 / 2, 1e-4);

    // Read, written and read again, nothing is left to rewrite.
    auto again = CompositeDef::from_json(d->to_json());
    ASSERT_TRUE(again);
    // The converted cables no longer end at input 2, so a second read finds nothing to convert and
    // the amount isn't halved again.
    EXPECT_EQ(again->to_compact_json(), d->to_compact_json());
}
