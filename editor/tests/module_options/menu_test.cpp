// A native module's menu entries: tidying, what offers something, captions,
// the list's height and picks made with the pointer in a headless frame.

#include "kelplugin/editor/module_options/menu.hpp"

#include "kelvane_ui/gui/context.hpp"
#include "kelvane_ui/testing/frame_driver.hpp"

#include <gtest/gtest.h>

using namespace kelplugin::editor::module_options;
using kelvane_ui::testing::FrameDriver;
namespace gui = kelvane_ui::gui;

namespace {

// Fields other than the kind and the id keep their defaults, so a test sets just what it is about.
MenuEntry entry(std::string kind, std::uint32_t id = 0) {
    MenuEntry e;
    e.kind = std::move(kind);
    e.id = id;
    return e;
}

// Sets the optional list even when it is empty: item_with({}) is a sub-menu with nothing in it and
// prints as "item[]", while entry("item") has no list and prints as "item".
MenuEntry item_with(std::vector<MenuEntry> items) {
    MenuEntry e = entry("item");
    e.items = std::move(items);
    return e;
}

// Flattens a menu into one line so that a whole tree compares as a string. A sub-menu's entries
// follow their parent in brackets, written by the same function, as in "item[item separator
// item]".
std::string kinds(const std::vector<MenuEntry>& entries) {
    std::string out;
    for (const MenuEntry& e : entries) {
        // The space depends on what this call has written so far. A nested call starts with an
        // empty string, so nothing stands between the bracket and its first entry.
        out += out.empty() ? "" : " ";
        out += e.kind;
        if (e.items)
            out += "[" + kinds(*e.items) + "]";
    }
    return out;
}

} // namespace

// Separators at either end go and a run between two entries shrinks to one, inside sub-menus too.
// A sub-menu emptied this way stays as "item[]" and still counts as an entry, so the separator
// after it is kept.
TEST(ModuleMenu, TrimmedKeepsOneSeparatorBetweenEntries) {
    const MenuEntry sep = entry("separator");
    struct Case {
        std::vector<MenuEntry> in;
        std::string out;
    } cases[] = {
        {{sep, sep, entry("item"), sep, sep, entry("label"), sep}, "item separator label"},
        {{sep, sep, sep}, ""},
        {{}, ""},
        {{entry("slider"), entry("other"), sep}, "slider other"},
        {{item_with({sep, entry("item"), sep, sep, entry("item"), sep}), sep},
         "item[item separator item]"},
        {{item_with({sep, sep}), sep, entry("label")}, "item[] separator label"},
    };
    // The message prints the input in the same notation as the result, so a failing case can be
    // read without looking it up in the table.
    for (const Case& c : cases)
        EXPECT_EQ(kinds(trimmed(c.in)), c.out) << kinds(c.in);
}

// A sub-menu is judged by what it holds and not as an item itself: the one with two labels offers
// nothing, the one with a slider two levels down does. A disabled item still counts as an offer.
TEST(ModuleMenu, WhatOffersSomething) {
    MenuEntry disabled = entry("item");
    disabled.disabled = true;
    struct Case {
        const char* name;
        MenuEntry e;
        bool offers;
    } cases[] = {
        {"slider", entry("slider"), true},
        {"item", entry("item"), true},
        {"disabled item", disabled, true},
        {"label", entry("label"), false},
        {"separator", entry("separator"), false},
        {"unknown kind", entry("knob"), false},
        {"sub-menu of labels", item_with({entry("label"), entry("label")}), false},
        {"empty sub-menu", item_with({}), false},
        {"slider deep inside", item_with({entry("label"), item_with({entry("slider")})}), true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(offers(c.e), c.offers) << c.name;
    // For a list, one entry that offers something would be enough; an empty list has none.
    EXPECT_FALSE(offers(std::vector<MenuEntry>{}));
    EXPECT_FALSE(offers(std::vector<MenuEntry>{entry("separator"), entry("label")}));
}

TEST(ModuleMenu, CaptionsAndListHeight) {
    MenuEntry e = entry("item");
    e.text = "Mode";
    EXPECT_EQ(caption(e), "Mode");
    // The text on the right is joined to the caption with three spaces; while it was unset, the
    // caption was the bare text with nothing trailing.
    e.right = "Fast";
    EXPECT_EQ(caption(e), "Mode   Fast");

    // The figures fit the height less the top less 60, with 120 as the least: 580 - 230 - 60 gives
    // 290, while 400 - 230 - 60 gives 110 and is raised to 120.
    EXPECT_EQ(list_limit(400, 230), 120.0f);
    EXPECT_EQ(list_limit(580, 230), 290.0f);
    EXPECT_EQ(list_limit(100, 0), 120.0f);
}

namespace {

// The entries listed in a plain area at the window's top-left corner; every
// frame's pick is kept.
struct Listing {
    FrameDriver d{{800, 600}};
    std::vector<MenuEntry> entries;
    std::vector<Pick> picks;

    // The two frames without events settle the layout before a test aims at a position. Their
    // picks are then cleared, so what is left comes from the test's own frames.
    explicit Listing(std::vector<MenuEntry> e) : entries(std::move(e)) {
        // The list's area takes its content's size from the frame before.
        step({});
        step({});
        picks.clear();
    }
    // Runs one frame with these events and lists the entries afresh, so a change made to `entries`
    // between two steps shows in the next one.
    void step(std::vector<gui::Event> events) {
        d.step(std::move(events), [&](gui::Context& ctx) {
            gui::Ui ui = ctx.layer_ui(gui::Layer::middle);
            ui.scroll_area(gui::Rect{{0, 0}, {400, 400}}, gui::Id("test-list"), 400,
                           [&](gui::Ui& area) {
                               // A new pick for each frame: when nothing happens in it the
                               // defaults are kept, with `picked` false, and no earlier pick is
                               // carried over.
                               Pick p;
                               listed(area, entries, p, 0);
                               picks.push_back(p);
                           });
        });
    }
    // Leaves out frames without a change. A slider's release is among these, as it is final but
    // not picked, so a test that wants it reads `picks` itself.
    std::vector<Pick> picked() const {
        std::vector<Pick> out;
        for (const Pick& p : picks)
            if (p.picked)
                out.push_back(p);
        return out;
    }
    // Measured from the font the context really uses, so that row positions worked out from it
    // follow the font's size.
    float line() { return d.ctx().text_size("Ag", gui::FontId::proportional(13)).y; }
};

} // namespace

TEST(ModuleMenu, ClickingItemsPicksThemUnlessDisabled) {
    // Both rounds do exactly the same with the pointer, so the flag alone makes the difference.
    for (bool disabled : {false, true}) {
        MenuEntry item = entry("item", 42);
        item.text = "Reverse";
        item.disabled = disabled;
        Listing l({item});
        // The pointer arrives in a frame of its own, so the item is already under it when the
        // click comes.
        l.step({FrameDriver::move({20, 5})});
        l.step(FrameDriver::click({20, 5}));
        const std::vector<Pick> picked = l.picked();
        if (disabled) {
            EXPECT_TRUE(picked.empty());
        } else {
            // One click must give one pick over the frames since the listing was set up. The
            // assertion also guards the reads of the first element below.
            ASSERT_EQ(picked.size(), 1u);
            EXPECT_EQ(picked[0].id, 42u);
            EXPECT_EQ(picked[0].value, 0.0f);
            EXPECT_TRUE(picked[0].final);
        }
    }
}

TEST(ModuleMenu, DraggedSliderPicksEachChangeAndEndsFinal) {
    MenuEntry slider = entry("slider", 10);
    slider.text = "Level";
    slider.value = 0.2f;
    slider.disabled = true; // not looked at for sliders
    Listing l({slider});
    // The label's row, then the slider's.
    const float y = l.line() * 1.5f + 7;
    // One and a half text lines plus 7 puts the pointer past the label's row and onto the slider.
    l.step({FrameDriver::move({30, y})});
    // Press, moves and release each get a frame, so every position can give a pick of its own.
    l.step({FrameDriver::press({30, y})});
    for (float x : {60.0f, 90.0f, 120.0f}) {
        // The module shows the picked value in its next menu.
        if (!l.picks.empty() && l.picks.back().picked)
            l.entries[0].value = l.picks.back().value;
        l.step({FrameDriver::move({x, y})});
    }
    // Released where the last move ended: the value has nothing left to change, and the release
    // shows up as a pick without a change.
    l.step({FrameDriver::release({120, y})});

    const std::vector<Pick> changed = l.picked();
    // At least three, one for each move; the press may add one of its own.
    ASSERT_GE(changed.size(), 3u);
    float last = 0;
    for (const Pick& p : changed) {
        EXPECT_EQ(p.id, 10u);
        EXPECT_FALSE(p.final);
        // The pointer goes only to the right, so values may repeat but not fall.
        EXPECT_GE(p.value, last);
        last = p.value;
    }
    EXPECT_GT(last, 0.5f);
    // The release: final, without a change of its own.
    const Pick& end = l.picks.back();
    EXPECT_TRUE(end.final);
    EXPECT_FALSE(end.picked);
    EXPECT_TRUE(end.let_go);
    EXPECT_EQ(end.id, 10u);
}
