// The add-module menu driven frame by frame inside a context menu: keys,
// typed text, the appended actions, the returned flag and what the window's
// memory keeps between frames.

#include "kelplugin/editor/patch/add_menu.hpp"
#include "kelplugin/editor/patch/groups.hpp"
#include "kelplugin/editor/patch/makers.hpp"
#include "kelplugin/editor/patch/module_search.hpp"
#include "lists/lists_fixture.hpp"

#include "kelvane_ui/testing/frame_driver.hpp"

#include <gtest/gtest.h>

#include <cstdio>

using namespace kelplugin::editor::patch;
using kelvane_ui::testing::FrameDriver;
using rovivev::composite::CompositeDef;
namespace gui = kelvane_ui::gui;
using gui::Key;

namespace {

// A canvas that opens its context menu on a right-click and shows the menu in
// it, resetting the menu's values on each opening as the canvas does.
struct Harness {
    FrameDriver d;
    std::vector<Action> actions;
    std::vector<CompositeDef> offered;
    Area area = Area::voice;
    Cell cell{34, 5};
    bool open = false;
    bool browser = false;
    // When false, the frame of the right-click also drops the "add-menu-focus" value after the
    // reset. It is read only in that frame, so set it before open_menu().
    bool focus_on_open = true;

    // Runs one frame with the given events. `open` is overwritten each frame with what
    // context_menu returns, while `browser` is only ever set here, so a test that wants to see a
    // second choice must clear it first.
    void frame(std::vector<gui::Event> events) {
        d.step(std::move(events), [&](gui::Context& ctx) {
            gui::Ui ui = ctx.layer_ui(gui::Layer::middle);
            const gui::Response spot =
                ui.interact({{0, 0}, {800, 600}}, gui::Id("canvas"), gui::Sense::click_only());
            if (spot.secondary_clicked) {
                reset_add_menu(ctx);
                if (!focus_on_open)
                    ctx.memory().remove<bool>(gui::Id("add-menu-focus"));
            }
            open = spot.context_menu([&](gui::Ui& menu) {
                if (add_menu(menu, area, cell, offered, actions))
                    browser = true;
            });
        });
    }
    // Opens the menu at (20, 20) in four frames. The two empty ones at the end let the menu appear
    // and settle before a test sends keys or measures what was drawn.
    void open_menu() {
        frame({FrameDriver::move({20, 20})}); // the canvas is under the pointer first
        frame(FrameDriver::click({20, 20}, gui::PointerButton::secondary));
        frame({});
        frame({});
    }
    // Each repeat is a whole key press in a frame of its own, so press(Key::ArrowDown, 20) moves
    // the highlight in twenty separate frames rather than once.
    void press(Key k, int times = 1) {
        for (int i = 0; i < times; ++i)
            frame({FrameDriver::key(k, true), FrameDriver::key(k, false)});
    }
    // The empty frame after the text lets the menu run once with the new query before a test reads
    // its memory.
    void type(std::string text) {
        frame({FrameDriver::text(std::move(text))});
        frame({});
    }
    // Reads a temporary value from the window's memory by its id. T must be the type the menu
    // stores, such as std::size_t for the highlight; an absent value gives an empty optional.
    template <class T> std::optional<T> kept(const char* name) {
        return d.ctx().memory().get_temp<T>(gui::Id(name));
    }
    // A missing highlight reads as 0, the first row, so this cannot tell "not stored" from "on the
    // first row". open_group() stays optional because group 0 is a real answer, distinct from no
    // open group.
    std::size_t highlight() { return kept<std::size_t>("add-menu-highlight").value_or(0); }
    std::optional<std::size_t> open_group() { return kept<std::size_t>("add-menu-open"); }
    bool marked() { return kept<bool>("add-menu-marked").value_or(false); }
};

// Twenty Faust kinds that only the query "zqx" finds.
struct Twenty {
    // Tests declare Twenty before the Harness, so the catalogue outlasts the menu and the actions,
    // which hold pointers to its specs.
    kel_lists_test::Catalogue catalogue;
    Twenty() {
        for (int i = 1; i <= 20; ++i) {
            char kind[32];
            // The two-digit padding makes name order equal number order: unpadded, Zqx10 would
            // sort before Zqx2, and the expectation that the fourteenth row is Zqx14 would fail.
            std::snprintf(kind, sizeof kind, "faust/Zqx%02d", i);
            catalogue.faust(kind, "fx");
        }
    }
};

// Counts the menu's rows above "Module browser…": one for each group, plus one for Faust modules
// and one for other makers when there are any. With rows counted from 0, the result is also the
// index of the browser row.
std::size_t group_rows(std::span<const CompositeDef> offered) {
    return menu_groups(offered).size() + (faust_modules().empty() ? 0 : 1) +
           (third_party().empty() ? 0 : 1);
}

// Gives null for any other kind of action, so a composite added by mistake fails the comparison
// instead of throwing.
const rovivev::spec::Spec* added_spec(const Action& a) {
    const auto* add = std::get_if<Action::Add>(&a.kind);
    return add ? add->spec : nullptr;
}

} // namespace

TEST(AddMenu, SearchShowsFourteenRowsAndEnterAddsTheHighlightedOne) {
    Twenty twenty;
    Harness h;
    h.open_menu();
    h.type("zqx");
    ASSERT_EQ(search_modules(kelplugin::editor::search::Query("zqx"), h.offered).size(), 20u);
    EXPECT_EQ(h.highlight(), 0u) << "the best match is highlighted before any key";
    h.press(Key::ArrowUp);
    EXPECT_EQ(h.highlight(), 0u) << "Up on the first row stays";
    // Twenty matches but only fourteen rows: the highlight starts at 0, reaches 13 after thirteen
    // presses, and the other seven must leave it there.
    h.press(Key::ArrowDown, 20);
    EXPECT_EQ(h.highlight(), 13u) << "fourteen rows; Down on the last stays";
    EXPECT_TRUE(h.actions.empty());
    h.press(Key::Enter);
    ASSERT_EQ(h.actions.size(), 1u);
    const auto* add = std::get_if<Action::Add>(&h.actions[0].kind);
    ASSERT_NE(add, nullptr);
    // Index 13 counted from 0 is the fourteenth match, hence Zqx14.
    EXPECT_EQ(add->spec->kind, "faust/Zqx14");
    EXPECT_EQ(add->area, Area::voice);
    EXPECT_EQ(add->place, (Cell{34, 5}));
    EXPECT_FALSE(h.kept<std::string>("add-menu-search").has_value()) << "the text is forgotten";
    // The choice is made in the frame of the Enter key; `open` shows the closing only after one
    // more frame.
    h.frame({});
    EXPECT_FALSE(h.open) << "choosing closes the menu";
}

TEST(AddMenu, NothingFoundAddsNothingOnEnter) {
    Harness h;
    h.open_menu();
    h.type("qqzzqqzz");
    h.press(Key::Enter);
    EXPECT_TRUE(h.actions.empty());
    EXPECT_TRUE(h.open);
    EXPECT_FALSE(h.browser);
}

TEST(AddMenu, BlankTextShowsGroupsAndLeavesLeftRightToTheField) {
    Harness h;
    h.open_menu();
    // Spaces alone count as no query, so the groups stay on show, yet the field is not empty and
    // keeps Left and Right for its text cursor. Only Up and Down reach the list.
    h.type("   ");
    h.press(Key::ArrowRight);
    EXPECT_FALSE(h.open_group().has_value()) << "Right moved the text cursor";
    EXPECT_FALSE(h.marked());
    h.press(Key::ArrowDown);
    EXPECT_EQ(h.highlight(), 1u) << "the group list answers Down";
    EXPECT_TRUE(h.marked());
}

TEST(AddMenu, GroupListEndsAtTheModuleBrowser) {
    Harness h;
    const std::size_t n = group_rows(h.offered);
    h.open_menu();
    EXPECT_FALSE(h.marked()) << "no painted highlight before a navigation key";
    h.press(Key::ArrowUp);
    EXPECT_EQ(h.highlight(), 0u);
    EXPECT_TRUE(h.marked());
    // The highlight is at 0 after Up, so n presses reach the browser row and the three extra ones
    // check that it stops there.
    h.press(Key::ArrowDown, static_cast<int>(n) + 3);
    EXPECT_EQ(h.highlight(), n) << "the row past the groups is \"Module browser…\"";
    h.press(Key::ArrowRight);
    EXPECT_FALSE(h.open_group().has_value()) << "Right there opens nothing";
    h.frame({});
    EXPECT_TRUE(h.marked()) << "the painted highlight stays on";
    EXPECT_FALSE(h.browser);
    h.press(Key::Enter);
    EXPECT_TRUE(h.browser);
    EXPECT_TRUE(h.actions.empty());
    h.frame({});
    EXPECT_FALSE(h.open);

    // The harness does not clear this flag itself, neither on a frame nor on a new opening.
    h.browser = false;
    h.open_menu();
    EXPECT_FALSE(h.marked()) << "a new opening starts without the painted highlight";
    EXPECT_EQ(h.highlight(), 0u);
}

TEST(AddMenu, KeyboardOpenedGroupSurvivesASearch) {
    Harness h;
    h.open_menu();
    h.press(Key::ArrowDown);
    // Opening a group makes the highlight count that group's entries, so it goes from 1, the
    // group's own row, to 0, its first entry.
    h.press(Key::ArrowRight);
    ASSERT_EQ(h.open_group(), std::optional<std::size_t>(1));
    EXPECT_EQ(h.highlight(), 0u);
    h.press(Key::ArrowDown);
    EXPECT_EQ(h.highlight(), 1u);
    h.type("os");
    // One Backspace for each letter of "os" empties the field again, which brings back the open
    // group. The highlight was on entry 1 before the search and must come back as 0.
    h.press(Key::Backspace, 2);
    EXPECT_EQ(h.open_group(), std::optional<std::size_t>(1)) << "still open after the search";
    EXPECT_EQ(h.highlight(), 0u) << "on its first entry";
    h.press(Key::ArrowLeft);
    EXPECT_FALSE(h.open_group().has_value());
    EXPECT_EQ(h.highlight(), 1u) << "Left returns with that group highlighted";
}

TEST(AddMenu, EnterInAnOpenGroupAddsItsEntry) {
    Harness h;
    h.open_menu();
    h.press(Key::Enter); // opens the first group
    ASSERT_EQ(h.open_group(), std::optional<std::size_t>(0));
    EXPECT_TRUE(h.open);
    h.press(Key::ArrowDown);
    h.press(Key::Enter);
    ASSERT_EQ(h.actions.size(), 1u);
    // The expected entry is taken from the groups themselves rather than a fixed name: Enter
    // opened group 0 and one Down moved to its entry 1. The comparison needs that entry to be a
    // spec, not a composite.
    const std::vector<MenuGroup> groups_now = menu_groups(h.offered);
    EXPECT_EQ(Offer(added_spec(h.actions[0])), groups_now[0].rows[1].offer);
    EXPECT_FALSE(h.open_group().has_value());
    EXPECT_FALSE(h.browser);
}

TEST(AddMenu, EnterWithoutFieldFocusChoosesNothing) {
    Twenty twenty;
    for (const bool searching : {false, true}) {
        SCOPED_TRACE(searching ? "search mode" : "group mode");
        Harness h;
        h.focus_on_open = false;
        h.open_menu();
        // The query goes straight into the window's memory, because typed text needs the focus
        // that this case withholds.
        if (searching)
            h.d.ctx().memory().insert_temp(gui::Id("add-menu-search"), std::string("zqx"));
        // Two presses, since with the focus the first Enter would open group 0 and only the second
        // would add an entry from it. Neither may have an effect here.
        h.press(Key::Enter);
        h.press(Key::Enter);
        EXPECT_TRUE(h.actions.empty());
        EXPECT_FALSE(h.open_group().has_value());
        EXPECT_FALSE(h.browser);
    }
}

TEST(AddMenu, CompositeIsAddedAsACopy) {
    Harness h;
    h.offered.resize(1);
    h.offered[0].name = "Zqxchain";
    h.open_menu();
    h.type("zqxchain");
    h.press(Key::Enter);
    ASSERT_EQ(h.actions.size(), 1u);
    // Changing the source after the action was made shows that the action holds its own
    // definition: a reference or pointer into `offered` would now read "Renamed".
    h.offered[0].name = "Renamed"; // the definition's file changed afterwards
    const auto* add = std::get_if<Action::AddComposite>(&h.actions[0].kind);
    ASSERT_NE(add, nullptr);
    EXPECT_EQ(add->definition.name, "Zqxchain");
    EXPECT_EQ(add->place, (Cell{34, 5}));
}

TEST(AddMenu, VoiceAndEffectsMenusDifferOnlyInTheArea) {
    Twenty twenty;
    std::vector<Action> got[2];
    const Area areas[2] = {Area::voice, Area::fx};
    for (int i = 0; i < 2; ++i) {
        // A new harness for each area keeps the memory of the first menu out of the second. The
        // actions are moved out before it is destroyed; their spec pointers stay good because the
        // catalogue is declared outside the loop.
        Harness h;
        h.area = areas[i];
        h.open_menu();
        h.type("zqx");
        h.press(Key::ArrowDown, 2);
        h.press(Key::Enter);
        got[i] = std::move(h.actions);
    }
    ASSERT_EQ(got[0].size(), 1u);
    ASSERT_EQ(got[1].size(), 1u);
    const auto& a = std::get<Action::Add>(got[0][0].kind);
    const auto& b = std::get<Action::Add>(got[1][0].kind);
    EXPECT_EQ(a.spec, b.spec);
    EXPECT_EQ(a.place, b.place);
    EXPECT_EQ(a.area, Area::voice);
    EXPECT_EQ(b.area, Area::fx);
}

namespace {

// The rightmost and lowest points drawn in the last frame: only the menu and
// its sub-menus draw anything in the harness.
gui::Vec2 drawn_extent(const FrameDriver& d) {
    // Starting at the origin, a frame that draws nothing gives (0, 0).
    gui::Vec2 far{0, 0};
    for (const auto& m : d.meshes())
        for (const auto& v : m.vertices)
            far = {std::max(far.x, v.pos.x), std::max(far.y, v.pos.y)};
    return far;
}

// The menu's rows lie where its fonts put them: a group row is found by
// hovering down the menu until a sub-menu shows right of it.
struct Rows {
    Harness& h;
    gui::Vec2 menu; // the menu's extent with no sub-menu open
    // 0 means not found, for this and for `browser`; tests assert that they are above 0 before
    // clicking there.
    float group = 0;
    float browser = 0;

    // Measures by driving the harness, so it leaves the menu and the pointer in whatever state the
    // last probe gave. Tests call open_menu() again before their own steps.
    explicit Rows(Harness& harness) : h(harness) {
        h.open_menu();
        menu = drawn_extent(h.d);
        for (float y = 30; y < menu.y && group == 0; y += 3) {
            // One frame moves the pointer and the next shows the result, since a sub-menu may
            // appear only in the frame after the hover. Probes go down in steps of 3 and stop at
            // the first row that opens one.
            h.frame({FrameDriver::move({60, y})});
            h.frame({});
            if (sub_shown())
                group = y;
        }
        // "Module browser…", the menu's last row: the lowest point a click
        // on opens the browser.
        for (float y = menu.y - 3; y > menu.y - 40 && browser == 0; y -= 2) {
            // Each probe starts from a cleared flag and a newly opened menu. A click that misses
            // leaves the menu to be closed with Escape, while a hit has already closed it.
            h.browser = false;
            h.open_menu();
            h.frame({FrameDriver::move({60, y})});
            h.frame(FrameDriver::click({60, y}));
            h.frame({});
            if (h.browser)
                browser = y;
            else
                h.press(Key::Escape);
        }
        h.browser = false;
    }
    // The margin of 10 keeps small changes of the menu's own edge from counting as a sub-menu.
    bool sub_shown() const { return drawn_extent(h.d).x > menu.x + 10; }
};

} // namespace

TEST(AddMenu, EscapeClosesAnOpenGroupThenTheMenu) {
    Harness h;
    Rows rows(h);
    ASSERT_GT(rows.group, 0) << "no group opened on hovering";
    h.open_menu();
    h.frame({FrameDriver::move({60, rows.group})});
    h.frame({});
    ASSERT_TRUE(rows.sub_shown());
    h.press(Key::Escape);
    // drawn_extent() sees only the last frame, so one more is run after Escape before checking
    // that the sub-menu is gone.
    h.frame({});
    EXPECT_FALSE(rows.sub_shown());
    EXPECT_TRUE(h.open);
    h.press(Key::Escape);
    EXPECT_FALSE(h.open);
}

// The pointer goes from an open group to the entry in one move, or down and
// to the right in steps, the last move reaching the window with the click.
TEST(AddMenu, ModuleBrowserTakesTheFirstClickAfterAGroupWasOpen) {
    for (const bool in_steps : {false, true}) {
        SCOPED_TRACE(in_steps ? "in steps" : "in one move");
        Harness h;
        Rows rows(h);
        ASSERT_GT(rows.group, 0);
        ASSERT_GT(rows.browser, 0);
        h.open_menu();
        h.frame({FrameDriver::move({60, rows.group})});
        h.frame({});
        ASSERT_TRUE(rows.sub_shown());
        const gui::Vec2 from{60, rows.group};
        // The stepped path ends 40 further right, so that it slants towards the side where the
        // sub-menu lies; the single move goes straight down.
        const gui::Vec2 to{in_steps ? 100.0f : 60.0f, rows.browser};
        std::vector<gui::Event> click = FrameDriver::click(to);
        if (in_steps) {
            // Runs seven of the eight steps, each 5 to the right: step 4 is at x = 80, halfway
            // down. The eighth is put in front of the click's events, so the window learns the
            // final position and the button in the same frame.
            for (int i = 1; i < 8; ++i)
                h.frame({FrameDriver::move(from + (to - from) * (static_cast<float>(i) / 8))});
            click.insert(click.begin(), FrameDriver::move(to));
        } else {
            h.frame({FrameDriver::move(to)});
        }
        h.frame(std::move(click));
        h.frame({});
        EXPECT_TRUE(h.browser);
        EXPECT_FALSE(h.open);
    }
}
