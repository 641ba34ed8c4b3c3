// Open menus and the input around them: Escape closes the innermost one and
// nothing else sees it; no click after a menu closes, or on a menu under an
// open sub-menu, is lost; a right-click elsewhere opens the menu there.

#include "kelvane_ui/testing/frame_driver.hpp"

#include <gtest/gtest.h>

namespace kelvane_ui::gui {
namespace {

using testing::FrameDriver;

// Two areas with a context menu each, a sub-menu in the first, and a button.
struct Menus : ::testing::Test {
    FrameDriver d;
    const Rect left{{0, 0}, {300, 300}};
    const Rect right{{400, 0}, {700, 300}};
    const Rect button{{100, 400}, {200, 440}};
    bool left_open = false;
    bool right_open = false;
    bool sub_open = false;
    int picked = 0;
    int deep_picked = 0;
    int pressed = 0;
    bool escape_seen = false;
    Rect first_entry;

    void frame(Context& ctx) {
        Ui ui = ctx.layer_ui(Layer::middle);
        escape_seen = escape_seen || ctx.input().key_pressed(Key::Escape);
        if (ui.interact(button, Id("button"), Sense::click_only()).clicked)
            ++pressed;
        const Response a = ui.interact(left, Id("left"), Sense::click_only());
        left_open = a.context_menu([&](Ui& menu) {
            sub_open = menu.submenu("Effects", [&](Ui& sub) {
                if (sub.menu_item("Delay"))
                    ++deep_picked;
            });
            const Response r = menu.menu_button("Browser");
            first_entry = r.rect;
            if (r.clicked)
                ++picked;
        });
        const Response b = ui.interact(right, Id("right"), Sense::click_only());
        right_open = b.context_menu([&](Ui& menu) { menu.menu_item("Other"); });
    }
    void step(std::vector<Event> events) {
        d.step(std::move(events), [&](Context& ctx) { frame(ctx); });
    }
    void right_click(Vec2 at) {
        step({FrameDriver::move(at)});
        step(FrameDriver::click(at, PointerButton::secondary));
    }
    void escape() { step({FrameDriver::key(Key::Escape), FrameDriver::key(Key::Escape, false)}); }
    // Hovers the sub-menu's entry until the sub-menu shows.
    void open_sub() {
        right_click({20, 20});
        ASSERT_TRUE(left_open);
        for (int i = 0; i < 30 && !sub_open; ++i)
            step({FrameDriver::move(first_entry.center() - Vec2{0, first_entry.height()})});
        ASSERT_TRUE(sub_open);
    }
};

TEST_F(Menus, EscapeClosesTheInnermostMenuAndNothingElseSeesIt) {
    open_sub();
    escape();
    EXPECT_FALSE(sub_open);
    EXPECT_TRUE(left_open);
    escape();
    EXPECT_FALSE(left_open);
    EXPECT_FALSE(escape_seen);
    escape();
    EXPECT_TRUE(escape_seen) << "with no menu open, Escape is the frame's";
}

TEST_F(Menus, TheClickAfterEscapeIsNotLost) {
    right_click({20, 20});
    ASSERT_TRUE(left_open);
    escape();
    ASSERT_FALSE(left_open);
    step({FrameDriver::move(button.center())});
    step(FrameDriver::click(button.center()));
    EXPECT_EQ(pressed, 1);
}

TEST_F(Menus, AnEntryUnderAnOpenSubMenuTakesTheFirstClick) {
    open_sub();
    const Vec2 at = first_entry.center();
    step({FrameDriver::move(at)});
    step(FrameDriver::click(at));
    d.run(1, [&](Context& ctx) { frame(ctx); });
    EXPECT_EQ(picked, 1);
    EXPECT_FALSE(left_open);
}

TEST_F(Menus, ARightClickElsewhereOpensTheMenuThere) {
    right_click({20, 20});
    ASSERT_TRUE(left_open);
    right_click({500, 100});
    EXPECT_FALSE(left_open);
    EXPECT_TRUE(right_open);
}

// A column of groups, each with its sub-menu, over a separator and an entry:
// the pointer passes down the groups, each opening its sub-menu, onto the
// entry, and the first click there picks it, however the last move and the
// click fall on the frames.
TEST(MenusUnderASubMenu, AnEntryBelowAColumnOfGroupsTakesTheFirstClick) {
    for (const bool move_with_click : {false, true}) {
        SCOPED_TRACE(move_with_click ? "last move with the click" : "last move on its own");
        FrameDriver d;
        bool open = false;
        int picked = 0;
        Rect entry;
        const auto frame = [&](Context& ctx) {
            Ui ui = ctx.layer_ui(Layer::middle);
            const Response area =
                ui.interact({{0, 0}, {300, 300}}, Id("area"), Sense::click_only());
            open = area.context_menu([&](Ui& menu) {
                for (int g = 0; g < 4; ++g)
                    menu.submenu("Group " + std::to_string(g), [&](Ui& sub) {
                        for (int e = 0; e < 6; ++e)
                            sub.menu_choice(Id("e").with(std::uint64_t(e)), "Entry", false);
                    });
                menu.separator();
                const Response r = menu.menu_choice(Id("browser"), "Browser", false);
                entry = r.rect;
                if (r.clicked) {
                    ++picked;
                    menu.close_menu();
                }
            });
        };
        const auto step = [&](std::vector<Event> events) { d.step(std::move(events), frame); };
        step({FrameDriver::move({20, 20})});
        step(FrameDriver::click({20, 20}, PointerButton::secondary));
        step({});
        ASSERT_TRUE(open);
        const Vec2 at = entry.center();
        for (float y = 24; y < entry.min.y - 4; y += 4)
            step({FrameDriver::move({at.x, y})});
        std::vector<Event> click = FrameDriver::click(at);
        if (move_with_click)
            click.insert(click.begin(), FrameDriver::move(at));
        else
            step({FrameDriver::move(at)});
        step(std::move(click));
        step({});
        EXPECT_EQ(picked, 1);
        EXPECT_FALSE(open);
    }
}

} // namespace
} // namespace kelvane_ui::gui
