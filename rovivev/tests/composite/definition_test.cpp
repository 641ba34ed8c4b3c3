/*
 * Checks what a composite definition offers on its own: instance titles, lookup by kind, names of
 * exported items, panel spots, file names and the spec kept with it. Where several entries match,
 * a lookup answers with the first. The last test follows the kept spec: spec() makes it once,
 * copies share it, and changed() has to be called after an edit in place so that the next spec()
 * makes a new one.
 */
#include "../patch/fixtures.hpp"

#include "rovivev/composite/composite.hpp"
#include "rovivev/composite/lookup.hpp"

#include <gtest/gtest.h>

using namespace rovivev;
using composite::CompositeDef;
using composite::Endpoint;
using composite::Layout;
using patch::ModuleInst;

TEST(CompositeDefinition, InstanceTitles) {
    // A hyphen is added only when the last byte is an ASCII digit, so Osc2 becomes Osc2-. An empty
    // name has no last byte and stays empty.
    struct Case {
        const char* name;
        const char* title;
    } cases[] = {
        {"Voice", "Voice"},
        {"Osc2", "Osc2-"},
        {"", ""},
        {"Osc\xD9\xA3", "Osc\xD9\xA3"}, // an Arabic-Indic three is no ASCII digit
        {"9", "9-"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(composite::instance_title(c.name), c.title) << c.name;
}

TEST(CompositeDefinition, WhatCountsAsAnInstanceAndFindingDefinitions) {
    EXPECT_TRUE(composite::is_composite(ModuleInst{.kind = "composite/Pad"}));
    EXPECT_TRUE(composite::is_composite(ModuleInst{.kind = "composite/"}));
    // A module with a type_id is no instance, even with composite/ in front of its kind.
    EXPECT_FALSE(composite::is_composite(ModuleInst{.kind = "composite/Pad", .type_id = 3}));
    EXPECT_FALSE(composite::is_composite(ModuleInst{.kind = "composite"}));
    EXPECT_FALSE(composite::is_composite(ModuleInst{.kind = "Composite/Pad"}));

    std::vector<CompositeDef> defs(3);
    defs[0].name = "Pad";
    defs[0].category = "first";
    defs[1].name = "Pad";
    defs[2].name = "";
    // Addresses are compared: of the two definitions named Pad the first wins.
    EXPECT_EQ(composite::find(defs, "composite/Pad"), &defs[0]);
    EXPECT_EQ(composite::find(defs, "composite/"), &defs[2]);
    EXPECT_EQ(composite::find(defs, "Composite/Pad"), nullptr);
    EXPECT_EQ(composite::find(defs, "composite/Pa"), nullptr);
    EXPECT_EQ(composite::find(defs, "Pad"), nullptr);
    EXPECT_EQ(composite::find(std::vector<CompositeDef>{}, "composite/Pad"), nullptr);
}

TEST(CompositeDefinition, NamesOfExportedItems) {
    CompositeDef d;
    // Jack 0 of module 2 belongs to both entries. A, the first, answers for it, and it is found
    // although it is the second jack in A's list.
    d.inputs = {{"A", {{1, 0}, {2, 0}}}, {"B", {{2, 0}}}};
    d.outputs = {{"Out", {1, 0}}, {"Again", {1, 0}}};
    // Gain and Shape have the same module and index, so only the endpoint's kind separates them.
    d.params = {{"Gain", 1, 2}};
    d.modes = {{"Shape", 1, 2}};
    using K = Endpoint::Kind;
    struct Case {
        Endpoint e;
        std::optional<std::string_view> name;
    } cases[] = {
        {{K::Input, 2, 0}, "A"},         {{K::Input, 2, 1}, std::nullopt},
        {{K::Output, 1, 0}, "Out"},      {{K::Output, 2, 0}, std::nullopt},
        {{K::Knob, 1, 2}, "Gain"},       {{K::Mode, 1, 2}, "Shape"},
        {{K::Knob, 1, 1}, std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(d.name_of(c.e), c.name) << int(c.e.kind) << " " << c.e.module;
}

TEST(CompositeDefinition, PanelSpots) {
    Layout l;
    EXPECT_EQ(Layout::at(l.params, 0), std::nullopt);
    Layout::put(l.params, 3, 1.0f, 2.0f);
    Layout::put(l.params, 3, 5.0f, 6.0f);
    Layout::put(l.params, 1, 7.0f, 8.0f);
    // Three puts leave two spots, since the second put on index 3 replaced the first.
    ASSERT_EQ(l.params.size(), 2u);
    EXPECT_EQ(Layout::at(l.params, 3), (std::pair{5.0f, 6.0f}));
    l.params.push_back({1, 9.0f, 9.0f}); // a second spot read from a file
    EXPECT_EQ(Layout::at(l.params, 1), (std::pair{7.0f, 8.0f}));
}

TEST(CompositeDefinition, FileNamesStayInTheModulesFolder) {
    struct Case {
        std::string name;
        // nullopt means refused: a bad character isn't replaced or dropped. The row with a nul
        // byte gives its length, as the string would otherwise end after three characters.
        std::optional<std::string> file;
    } cases[] = {
        {"Pad", "Pad.json"},
        {"Lead 2 (warm)", "Lead 2 (warm).json"},
        {"Ünïcode", "Ünïcode.json"},
        {"", std::nullopt},
        {".", std::nullopt},
        {"..", std::nullopt},
        {"../evil", std::nullopt},
        {"a/b", std::nullopt},
        {"a\\b", std::nullopt},
        {"C:x", std::nullopt},
        {"a*", std::nullopt},
        {"a?", std::nullopt},
        {"say \"hi\"", std::nullopt},
        {"<a>", std::nullopt},
        {"a|b", std::nullopt},
        {"tab\there", std::nullopt},
        {std::string("nul\0x", 5), std::nullopt},
        {"del\x7f", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(composite::file_name(c.name), c.file) << c.name;
}

TEST(CompositeDefinition, KeptSpecTravelsWithCopiesAndChangesForgetIt) {
    fixtures::Standard fixture;
    CompositeDef d;
    d.name = "Kept";
    d.modules = {ModuleInst{.kind = "kel/Mixer", .id = 1}};
    d.outputs = {{"Out", {1, 0}}};
    const spec::Spec* s = d.spec();
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(d.kept.get(), s);

    CompositeDef copy = d;
    EXPECT_EQ(copy.kept.get(), s);
    EXPECT_EQ(copy.spec(), s);

    // A change in place other than the panel must not answer the old ports.
    copy.outputs.clear();
    copy.changed();
    const spec::Spec* after = copy.spec();
    ASSERT_NE(after, nullptr);
    // d still keeps the old spec, so its memory can't have been reused and a different address
    // means a new spec.
    EXPECT_NE(after, s);
    EXPECT_TRUE(after->outputs.empty());
    EXPECT_EQ(d.spec(), s); // the original is untouched
}
