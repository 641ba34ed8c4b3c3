// The legacy panel table held against the hardware's panel facts, where the
// shared reference file is at hand: every jack, knob, selector, value box and
// text sits where the hardware puts it.

#include "kelplugin/editor/panels.hpp"

#include "rovivev/g2types.hpp"
#include "rovivev/json/value.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <variant>

namespace panels = kelplugin::editor::panels;
using rovivev::json::Document;
using rovivev::json::Value;

namespace {

// A missing key gives -1, so it can show up as a mismatch in the comparison instead of ending the
// test.
int number(const Value& item, std::string_view key) {
    auto v = item.find(key);
    return v ? v->as_int<int>() : -1;
}

std::string string(const Value& item, std::string_view key) {
    auto v = item.find(key);
    return v ? v->as_string() : std::string{};
}

// The items of one kind in a record, as text keys for comparing.
template <class T, class F> std::multiset<std::string> keys(const panels::Panel& p, F key) {
    // A multiset ignores the order of the items but keeps count, so two equal items on one side
    // need two on the other.
    std::multiset<std::string> out;
    for (const panels::Item& item : p.items)
        if (auto* i = std::get_if<T>(&item))
            out.insert(key(*i));
    return out;
}

// Joins four numbers into one key: at(2, 1, 10, 20) gives "2/1@10,20". What a and b hold depends
// on the kind of item, and both sides of a comparison have to fill them alike.
std::string at(int a, int b, int x, int y) {
    return std::to_string(a) + "/" + std::to_string(b) + "@" + std::to_string(x) + "," +
           std::to_string(y);
}

} // namespace

TEST(legacy_panels, hold_against_the_hardware_panels) {
    const std::filesystem::path file =
        std::filesystem::path(KEL_SHARED_DIR) / "reference" / "g2-panels.json";
    if (!std::filesystem::exists(file))
        GTEST_SKIP() << "no " << file;
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    auto doc = Document::parse(text.str());
    ASSERT_TRUE(doc.ok());
    std::map<std::string, Value> by_title;
    // emplace() keeps the first of two modules with the same Name, so the unwanted Delay has to be
    // left out before it gets in.
    for (const Value& m : doc->root().find("modules")->elements())
        if (string(m, "FileName") != "FXDelay") // the legacy "Delay" is the logic one
            by_title.emplace(string(m, "Name"), m);

    for (const panels::Panel* p : panels::all()) {
        const auto& row = rovivev::g2types::g2_type(p->type)->row;
        // The two sources spell this title differently, and without the swap the lookup below
        // would find nothing.
        const std::string title = row.title == "FltNrd" ? "FltNord" : std::string(row.title);
        // Ends the test here, since at() would throw for a title that isn't in the map.
        ASSERT_TRUE(by_title.contains(title)) << title;
        const Value& m = by_title.at(title);
        EXPECT_EQ(number(m, "Height"), p->height) << p->name;

        std::multiset<std::string> jacks, knobs, modes, boxes, texts;
        for (const Value& item : m.find("items")->elements()) {
            const std::string kind = string(item, "item");
            const int x = number(item, "XPos"), y = number(item, "YPos");
            const int ref = number(item, "CodeRef");
            // A jack whose CodeRef is at or past the row's count is left out: with two inputs, 0
            // and 1 are compared and 2 isn't. The 1 marks an input and the 0 an output, which is
            // what `j.input` turns into below.
            if (kind == "Input" && ref < row.inputs)
                jacks.insert(at(ref, 1, x, y));
            else if (kind == "Output" && ref < row.outputs)
                jacks.insert(at(ref, 0, x, y));
            else if (kind == "Knob")
                knobs.insert(at(ref, 0, x, y));
            else if (kind == "PartSelector")
                modes.insert(at(ref, number(item, "Width"), x, y));
            else if (kind == "TextField")
                boxes.insert(at(0, number(item, "Width"), x, y));
            else if (kind == "Text")
                texts.insert(string(item, "Text") + "@" + at(0, 0, x, y));
        }
        EXPECT_EQ(keys<panels::Jack>(*p, [](auto& j) { return at(j.index, j.input, j.x, j.y); }),
                  jacks)
            << p->name;
        EXPECT_EQ(keys<panels::Knob>(*p, [](auto& k) { return at(k.param, 0, k.x, k.y); }), knobs)
            << p->name;
        EXPECT_EQ(keys<panels::Mode>(*p, [](auto& s) { return at(s.mode, s.width, s.x, s.y); }),
                  modes)
            << p->name;
        // Value boxes are compared by width and place alone. The first number is 0 on both sides,
        // as no index is taken from the file.
        EXPECT_EQ(keys<panels::Value>(*p, [](auto& v) { return at(0, v.width, v.x, v.y); }), boxes)
            << p->name;
        EXPECT_EQ(keys<panels::Text>(
                      *p, [](auto& t) { return std::string(t.text) + "@" + at(0, 0, t.x, t.y); }),
                  texts)
            << p->name;
    }
}
