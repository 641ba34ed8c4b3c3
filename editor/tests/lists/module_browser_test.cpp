// The module browser's frame: its search field (focused when the panel
// appears, Escape empties it, Enter adds the first match) and "Close".

#include "kelplugin/editor/patch/module_browser.hpp"
#include "lists/lists_fixture.hpp"

#include "kelvane_ui/testing/frame_driver.hpp"

#include <gtest/gtest.h>

using namespace kelplugin::editor::patch;
using kelvane_ui::testing::FrameDriver;
namespace gui = kelvane_ui::gui;
using gui::Key;

namespace {

// Runs the browser frame by frame on one panel state. Actions pile up over the frames, so a test
// can check that exactly one was made, or none.
struct Harness {
    FrameDriver d;
    BrowserPanel panel{.open = true, .was_open = false, .state = {}, .spot = {Area::fx, {17, 3}}};
    std::vector<Action> actions;
    const gui::Rect rect{{400, 0}, {800, 600}};

    void frame(std::vector<gui::Event> events) {
        d.step(std::move(events), [&](gui::Context& ctx) {
            gui::Ui ui = ctx.layer_ui(gui::Layer::middle);
            if (panel.open)
                module_browser(ui, rect, panel, {}, {}, actions);
            // Copied after drawing, so the next frame can tell whether the panel was already
            // showing; open with was_open false marks the opening frame.
            panel.was_open = panel.open;
        });
    }
    // Press and release arrive within the same frame.
    void press(Key k) { frame({FrameDriver::key(k, true), FrameDriver::key(k, false)}); }
};

} // namespace

TEST(ModuleBrowser, FieldFocusedOnOpeningEscapeEmptiesEnterAddsTheFirstMatch) {
    kel_lists_test::Catalogue catalogue;
    catalogue.faust("faust/Zqxone", "fx");
    catalogue.faust("faust/Zqxtwo", "fx");
    Harness h;
    h.frame({});
    h.frame({});
    h.frame({FrameDriver::text("zq")});
    EXPECT_EQ(h.panel.state.search, "zq") << "typing reaches the field without a click";
    h.press(Key::Escape);
    EXPECT_EQ(h.panel.state.search, "");

    h.panel.was_open = false; // shown anew: the field asks for the focus again
    h.frame({});
    h.frame({});
    // Matches both kinds, yet Enter must add only the first by name, Zqxone.
    h.frame({FrameDriver::text("zqx")});
    h.press(Key::Enter);
    ASSERT_EQ(h.actions.size(), 1u);
    const auto& add = std::get<Action::Add>(h.actions[0].kind);
    EXPECT_EQ(add.spec->kind, "faust/Zqxone");
    // Area and cell come from the panel's spot, set in Harness, and not from the search.
    EXPECT_EQ(add.area, Area::fx);
    EXPECT_EQ(add.place, (Cell{17, 3}));
}

TEST(ModuleBrowser, CloseClearsTheOpenFlag) {
    Harness h;
    h.panel.was_open = true; // the field does not hold the focus
    h.frame({FrameDriver::move({740, 20})});
    // The point lies on "Close", near the top of rect; the pointer was moved there in the frame
    // before.
    h.frame(FrameDriver::click({740, 20}));
    h.frame({});
    EXPECT_FALSE(h.panel.open);
    EXPECT_TRUE(h.actions.empty());
}

// The same click, but with text in a focused field: one click must close the panel, not merely
// take the focus away.
TEST(ModuleBrowser, CloseWhileTheFieldHoldsTheFocus) {
    Harness h;
    h.frame({});
    h.frame({});
    h.frame({FrameDriver::text("zq")});
    h.frame({FrameDriver::move({740, 20})});
    h.frame(FrameDriver::click({740, 20}));
    h.frame({});
    EXPECT_FALSE(h.panel.open);
}
