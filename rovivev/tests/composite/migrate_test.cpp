/*
 * Checks what `from_json` changes while reading a composite definition. Definitions that need no
 * change must agree with what `CompositeDef::read` gives for the same text. Others have old kinds
 * renamed or a depth knob folded into the cable it scales, in nested definitions too. Specs can be
 * made halfway through that work, so the last test makes sure none of them outlives a change.
 */
#include "../patch/fixtures.hpp"

#include "rovivev/composite/composite.hpp"
#include "rovivev/composite/lookup.hpp"
#include "rovivev/json/reader.hpp"

#include <gtest/gtest.h>

using namespace rovivev;
using composite::CompositeDef;

namespace {

class CompositeMigrate : public ::testing::Test {
protected:
    fixtures::Standard fixture;
};

} // namespace

TEST_F(CompositeMigrate, UpToDateDefinitionsComeOutTheSame) {
    // The oscillator's last knob is already 1, so there is no depth left to fold into a cable.
    const char* texts[] = {
        R"({"name": "Empty", "modules": []})",
        R"({"name": "Plain", "modules": [{"kind": "kel/VCO", "id": 1, "params": [0, 0, 1, 1]},
            {"kind": "kel/Mixer", "id": 2}, {"kind": "OscB", "id": 3, "type_id": 7}],
          "cables": [{"from": 1, "from_port": 0, "to": 2, "to_port": 1, "amount": 0.5}],
          "outputs": [{"name": "Out", "from": [2, 0]}]})",
    };
    for (const char* text : texts) {
        auto d = CompositeDef::from_json(text);
        ASSERT_TRUE(d) << d.error();
        json::Reader in(text);
        EXPECT_EQ(d->to_compact_json(), CompositeDef::read(in).to_compact_json()) << text;
    }
}

TEST_F(CompositeMigrate, RenamesReachNestedDefinitions) {
    auto d = CompositeDef::from_json(R"({"name": "Outer", "modules": [
        {"kind": "native/EQ", "id": 1}, {"kind": "native/Comp", "id": 2},
        {"kind": "OscB", "id": 3, "type_id": 7}],
      "composites": [{"name": "Inner", "modules": [{"kind": "faust/EQ", "id": 1}]}]})");
    ASSERT_TRUE(d) << d.error();
    EXPECT_EQ(d->modules[0].kind, "native/Kelvane/EQ");
    EXPECT_EQ(d->modules[1].kind, "native/Comp"); // two makers offer it
    EXPECT_EQ(d->modules[2].kind, "OscB");
    // The "faust/" kind ends under the same new name as the "native/" one.
    EXPECT_EQ(d->composites[0].modules[0].kind, "native/Kelvane/EQ");
}

TEST_F(CompositeMigrate, ADefinitionChangedByAMigrationForgetsItsSpec) {
    // While the outer definition's inputs are looked at, the inner one's spec is
    // made with its depth knob at 0.5; folding that knob then sets it to 1, and
    // the spec must follow.
    auto d = CompositeDef::from_json(R"({"name": "Outer", "modules": [
        {"kind": "kel/Mixer", "id": 1}, {"kind": "composite/Inner", "id": 2}],
      "cables": [{"from": 1, "from_port": 0, "to": 2, "to_port": 0}],
      "composites": [{"name": "Inner",
        "modules": [{"kind": "kel/Mixer", "id": 1},
                    {"kind": "kel/VCO", "id": 2, "params": [0, 0, 1, 0.5]}],
        "cables": [{"from": 1, "from_port": 0, "to": 2, "to_port": 1}],
        "inputs": [{"name": "In", "to": [[1, 0]]}],
        "params": [{"name": "FM", "module": 2, "index": 3}]}]})");
    ASSERT_TRUE(d) << d.error();
    const CompositeDef& inner = d->composites[0];
    EXPECT_EQ(inner.modules[1].params[3], 1.0f);
    // The cable takes over the knob's 0.5 and the knob goes to 1, so their product is still 0.5.
    EXPECT_EQ(inner.cables[0].amount, 0.5f);
    const spec::Spec* s = inner.spec();
    ASSERT_NE(s, nullptr);
    // The exported knob's default comes from the inner stored value; a spec kept from before the
    // fold would say 0.5.
    EXPECT_EQ(s->params[0].default_, 1.0f);
}
