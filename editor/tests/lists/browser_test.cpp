/*
 * Drives the module browser's pages and the entry menu through single frames and checks the
 * actions they append, then checks the text and colour of the folder notes and how a note wraps.
 * The interactive tests pass a lambda that builds the page to FrameDriver::step, send clicks at
 * fixed positions, and run an empty frame before reading the result. What must last between
 * frames, such as the list of collapsed makers, belongs to the test and is handed to the page by
 * reference. The wrapping test instead renders snapshots and measures the ink of one colour role.
 */
#include "kelplugin/editor/patch/add_menus.hpp"
#include "kelplugin/editor/patch/browser_pages.hpp"
#include "kelvane_ui/gui/visuals.hpp"
#include "lists/lists_fixture.hpp"
#include "role_ink.hpp"

#include "kelvane_ui/testing/frame_driver.hpp"

#include <gtest/gtest.h>

#include <algorithm>

using namespace kelplugin::editor::patch;
using kelvane_ui::testing::FrameDriver;
using Role = kelvane_ui::theme::Role;

namespace {

// The fixed click positions below are inside this rectangle, so moving or resizing it means moving
// them too.
const kelvane_ui::gui::Rect page_rect{{0, 0}, {300, 500}};

} // namespace

TEST(BrowserPages, EnterAddsTheFirstResultOnly) {
    const auto* spec = rovivev::manifest::spec("kel/Plate");
    ASSERT_NE(spec, nullptr);
    // The same module twice: if Enter added every result, there would be two actions instead of
    // one.
    const std::vector<Found> results = {{spec, "Plate", "Effects"}, {spec, "Plate", "Effects"}};
    std::vector<Action> actions;
    FrameDriver d;
    const AddSpot spot{rovivev::patch::Area::fx, {34, 5}};
    d.step({}, [&](kelvane_ui::gui::Context& ctx) {
        auto ui = ctx.layer_ui(kelvane_ui::gui::Layer::middle);
        search_results(ui, page_rect, results, true, actions, spot);
    });
    ASSERT_EQ(actions.size(), 1u);
    const auto* add = std::get_if<Action::Add>(&actions[0].kind);
    ASSERT_NE(add, nullptr);
    EXPECT_EQ(add->spec, spec);
    EXPECT_EQ(add->area, rovivev::patch::Area::fx);
    EXPECT_EQ(add->place, (Cell{34, 5}));

    // Pages append to the list and do not empty it, so the earlier action has to go before
    // checking that Enter on no results adds nothing.
    actions.clear();
    d.step({}, [&](kelvane_ui::gui::Context& ctx) {
        auto ui = ctx.layer_ui(kelvane_ui::gui::Layer::middle);
        search_results(ui, page_rect, {}, true, actions, spot);
    });
    EXPECT_TRUE(actions.empty());
}

TEST(BrowserPages, MakersCollapseAndExpand) {
    // Holds the names of the makers that are folded. The page edits it in place, so it must live
    // across all the frames.
    std::vector<std::string> collapsed;
    std::vector<Action> actions;
    auto frame = [&](kelvane_ui::gui::Context& ctx) {
        auto ui = ctx.layer_ui(kelvane_ui::gui::Layer::middle);
        makers_list_page(ui, page_rect, collapsed, actions, {});
    };
    // Twelve from the page's right edge and 8 from its top, where the toggle for all makers is.
    const kelvane_ui::gui::Vec2 toggle{288, 8};
    FrameDriver d;
    {
        // Scoped so that this empty catalogue is gone before the next one registers its modules.
        kel_lists_test::Catalogue none;
        d.step(FrameDriver::click(toggle), frame);
        d.step({}, frame);
        EXPECT_TRUE(collapsed.empty()) << "Collapse all without makers";
    }
    kel_lists_test::Catalogue catalogue;
    // The two names differ only in case and must stay separate makers, each folded by itself.
    catalogue.native("native/acme/A", "osc", "acme");
    catalogue.native("native/Acme/B", "osc", "Acme");
    d.step(FrameDriver::click(toggle), frame);
    d.step({}, frame);
    EXPECT_EQ(collapsed, (std::vector<std::string>{"acme", "Acme"}));
    // The second maker's row opens it alone.
    d.step(FrameDriver::click({60, 18 + 22 + 11}), frame);
    d.step({}, frame);
    // The click at y = 18 + 22 + 11 = 51 fell on the second row, so "Acme" alone left the list.
    EXPECT_EQ(collapsed, (std::vector<std::string>{"acme"}));
    // Not all collapsed: the toggle collapses all again, then expands all.
    d.step(FrameDriver::click(toggle), frame);
    d.step({}, frame);
    EXPECT_EQ(collapsed.size(), 2u);
    // With one of two folded, the toggle folded the rest; now that both are, the same click
    // unfolds them. It expands only when no maker is left open.
    d.step(FrameDriver::click(toggle), frame);
    d.step({}, frame);
    EXPECT_TRUE(collapsed.empty());
    EXPECT_TRUE(actions.empty());
}

TEST(BrowserPages, EachGroupPageScrollsOnItsOwn) {
    // The id depends on the group's number alone: different groups keep separate scroll positions,
    // and the same group finds its own again on a later frame.
    EXPECT_NE(group_scroll_id(3), group_scroll_id(4));
    EXPECT_EQ(group_scroll_id(3), group_scroll_id(3));
}

TEST(AddMenus, AnEntryAddsItsKindAtTheSpot) {
    const auto* spec = rovivev::manifest::spec("kel/VCO");
    const std::vector<Entry> entries = {{spec, "VCO"}};
    std::vector<Action> actions;
    const kelvane_ui::gui::Rect anchor{{90, 90}, {110, 110}};
    auto frame = [&](kelvane_ui::gui::Context& ctx) {
        auto ui = ctx.layer_ui(kelvane_ui::gui::Layer::middle);
        auto r = ui.interact(anchor, kelvane_ui::gui::Id("anchor"),
                             kelvane_ui::gui::Sense::click_only());
        r.context_menu([&](kelvane_ui::gui::Ui& menu) {
            entry_list(menu, entries, actions, rovivev::patch::Area::voice, {17, 3});
        });
    };
    FrameDriver d;
    // The pointer rests on the anchor for a frame before the right-click, and an empty frame after
    // it lets the menu show before its entry is clicked.
    d.step({FrameDriver::move({100, 100})}, frame);
    d.step(FrameDriver::click({100, 100}, kelvane_ui::gui::PointerButton::secondary), frame);
    d.step({}, frame);
    // The menu opens at the pointer, (100, 100), so a point 15 right and down from there lands on
    // its first and only entry.
    d.step(FrameDriver::click({115, 115}), frame);
    d.step({}, frame);
    ASSERT_EQ(actions.size(), 1u);
    const auto* add = std::get_if<Action::Add>(&actions[0].kind);
    ASSERT_NE(add, nullptr);
    EXPECT_EQ(add->spec, spec);
    EXPECT_EQ(add->place, (Cell{17, 3}));
}

TEST(FolderNotes, LinesAndColours) {
    // A module that was made or is built in carries its kind; a failed or compiling one has none,
    // so its line is built from the file name and the message or state.
    const std::vector<FaustNote> faust = {
        {"wah.dsp", "faust/Wah", FaustNote::Outcome::made, ""},
        {"comb.dsp", "faust/Comb", FaustNote::Outcome::built_in, ""},
        {"bad.dsp", std::nullopt, FaustNote::Outcome::failed, "syntax error"},
        {"slow.dsp", std::nullopt, FaustNote::Outcome::compiling, ""},
    };
    const auto f = faust_note_lines(faust);
    ASSERT_EQ(f.size(), 4u);
    // The name shown is the kind without its "faust/" prefix.
    EXPECT_EQ(f[0], std::make_pair(std::string("wah.dsp: Wah"), Role::success));
    EXPECT_EQ(f[1], std::make_pair(std::string("comb.dsp: Comb, the same as the built-in one"),
                                   Role::secondary));
    EXPECT_EQ(f[2], std::make_pair(std::string("bad.dsp: syntax error"), Role::error));
    EXPECT_EQ(f[3], std::make_pair(std::string("slow.dsp: compiling"), Role::secondary));

    // Paths are relative to the folder of native modules, which the full list puts back in front
    // as "native/".
    const std::vector<NativeNote> native = {
        {"acme/a.so", "native/acme/A", NativeNote::State::loaded, ""},
        {"acme/b.so", "native/acme/B", NativeNote::State::loaded_unsigned, ""},
        {"acme/c.so", "native/acme/C", NativeNote::State::superseded, ""},
        {"acme/d.so", std::nullopt, NativeNote::State::failed, "no entry point"},
    };
    const auto all = native_note_lines(native, false);
    ASSERT_EQ(all.size(), 4u);
    EXPECT_EQ(all[0].first, "native/acme/a.so: native/acme/A");
    EXPECT_EQ(all[1], std::make_pair(
                          std::string("native/acme/b.so: native/acme/B (unsigned, developer mode)"),
                          Role::warning));
    EXPECT_EQ(all[2].first, "native/acme/c.so: native/acme/C, its script is newer and plays");
    EXPECT_EQ(all[3], std::make_pair(std::string("native/acme/d.so: no entry point"), Role::error));
    // With true, only failures remain, and their paths lose the "native/" prefix: "acme/d.so", not
    // "native/acme/d.so".
    const auto failed = native_note_lines(native, true);
    ASSERT_EQ(failed.size(), 1u);
    EXPECT_EQ(failed[0].first, "acme/d.so: no entry point");
}

// A note line wider than the page breaks at spaces and, in a long path or word,
// inside it: nothing drawn beyond the page's right edge, all of it drawn.
TEST(BrowserPages, NoteLinesWrapAtThePagesWidth) {
    namespace gui = kelvane_ui::gui;
    // The page ends at x = 210 in a snapshot 400 wide, so text that runs over has room to be drawn
    // and be caught.
    const gui::Rect content{{10, 10}, {210, 190}};
    const std::string long_path =
        "/home/someone/Music/Kelvane/Modules/a-folder-named-at-length/compiled/native";
    for (const std::string& text :
         {long_path, "A note: " + long_path + " and then more words after the path"}) {
        SCOPED_TRACE(text);
        const auto draw = [&] {
            kelvane_ui::snapshot::Snapshot snap(400, 200, 1);
            kelvane_ui::theme::install(snap.context());
            return snap.run({}, [&](gui::Ui& ui) {
                Page page(ui, content);
                page.line(text, kelvane_ui::theme::color(Role::muted));
            });
        };
        const role_ink::Ink ink = role_ink::of(Role::muted, draw);
        // Searches the whole snapshot, not just the page; limiting it to the page would hide the
        // very overflow being tested.
        const auto drawn = ink.bounds({{0, 0}, {400, 200}});
        ASSERT_TRUE(drawn);
        // One unit of slack for the soft edge of a glyph: ink may reach 211.
        EXPECT_LE(drawn->right(), content.right() + 1);
        // Each band of ink is a line of text, so two or more prove that the text did wrap.
        EXPECT_GE(ink.bands({{0, 0}, {400, 200}}).size(), 2u);
        // The whole text is drawn: the lines hold as much ink as one line of
        // it drawn on a page wide enough.
        const role_ink::Ink one = role_ink::of(Role::muted, [&] {
            kelvane_ui::snapshot::Snapshot snap(1200, 40, 1);
            kelvane_ui::theme::install(snap.context());
            return snap.run({}, [&](gui::Ui& ui) {
                Page page(ui, {{0, 0}, {1200, 40}});
                page.line(text, kelvane_ui::theme::color(Role::muted));
            });
        });
        const auto count = [](const role_ink::Ink& i) {
            return std::count(i.mask.begin(), i.mask.end(), true);
        };
        // Glyphs need not fall on the same pixels in both drawings, so a tenth either way is
        // allowed: for 1000 marked pixels on one line, the wrapped text must have 900 to 1100. A
        // lost stretch of the path would fall short.
        EXPECT_NEAR(static_cast<double>(count(ink)), static_cast<double>(count(one)),
                    0.1 * static_cast<double>(count(one)));
    }
}
