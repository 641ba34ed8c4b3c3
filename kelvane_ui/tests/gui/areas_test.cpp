// An area (a card, a panel over the canvas) lies over the layers and over the
// areas shown before it: inside what it blocks nothing under it is hovered or
// clicked, and its drawing covers theirs, scrolling lists included. A menu
// lies over everything.

#include "kelvane_ui/testing/frame_driver.hpp"

#include <gtest/gtest.h>

#include <functional>

namespace kelvane_ui::gui {
namespace {

using testing::FrameDriver;

constexpr Rect spot{{100, 100}, {200, 140}}; // what lies under, and what covers it
constexpr Vec2 inside{150, 120};
constexpr Color32 under_fill{0, 0, 1, 255};
constexpr Color32 over_fill{0, 0, 2, 255};

struct Seen {
    int hovered = 0;
    int clicked = 0;
    void add(const Response& r) {
        hovered += r.hovered ? 1 : 0;
        clicked += r.clicked ? 1 : 0;
    }
};

// What lies under: a widget placed on `ui` (a layer or an area), plain or in
// a scrolling list.
using Place = std::function<void(Ui&, Seen&)>;

void plain(Ui& ui, Seen& seen) {
    seen.add(ui.interact(spot, Id("under"), Sense::click_only()));
    ui.painter().rect_filled(spot, 0, under_fill);
}

void scrolled(Ui& ui, Seen& seen) {
    ui.scroll_area({{50, 50}, {300, 300}}, Id("list"), 2000, [&](Ui& list) {
        const Rect row{{list.max_rect().left(), spot.top()},
                       {list.max_rect().right(), spot.bottom()}};
        seen.add(list.interact(row, Id("row"), Sense::click_only()));
        list.painter().rect_filled(row, 0, under_fill);
    });
}

struct Under {
    const char* what;
    std::function<void(Context&, Seen&)> draw;
};

const std::vector<Under> unders = {
    {"a widget of the middle layer",
     [](Context& c, Seen& s) {
         Ui ui = c.layer_ui(Layer::middle);
         plain(ui, s);
     }},
    {"a widget of the foreground layer",
     [](Context& c, Seen& s) {
         Ui ui = c.layer_ui(Layer::foreground);
         plain(ui, s);
     }},
    {"a scrolling list of the foreground layer",
     [](Context& c, Seen& s) {
         Ui ui = c.layer_ui(Layer::foreground);
         scrolled(ui, s);
     }},
    {"a widget of an area shown before",
     [](Context& c, Seen& s) {
         Ui ui = c.layer_ui(Layer::middle).area(Id("first"), c.screen_rect());
         plain(ui, s);
     }},
    {"a scrolling list of an area shown before",
     [](Context& c, Seen& s) {
         Ui ui = c.layer_ui(Layer::middle).area(Id("first"), c.screen_rect());
         ui.block({{50, 50}, {300, 300}});
         scrolled(ui, s);
     }},
};

TEST(Areas, NothingUnderACardReacts) {
    for (const Under& u : unders) {
        for (const bool card : {false, true}) {
            SCOPED_TRACE(std::string(u.what) + (card ? ", under a card" : ", alone"));
            FrameDriver d;
            Seen under;
            Seen over;
            auto frame = [&](Context& ctx) {
                u.draw(ctx, under);
                if (!card)
                    return;
                // A card over all of the screen: its own button lies at the
                // spot's right; the spot itself is an empty part of it.
                Ui area = ctx.layer_ui(Layer::middle).area(Id("card"), ctx.screen_rect());
                area.block(ctx.screen_rect());
                area.painter().rect_filled({{90, 90}, {400, 200}}, 0, over_fill);
                over.add(
                    area.interact({{170, 100}, {300, 140}}, Id("button"), Sense::click_only()));
            };
            d.run(2, frame);
            under = {};
            d.step({FrameDriver::move({120, 120})}, frame);
            d.step(FrameDriver::click({120, 120}), frame);
            d.run(1, frame);
            if (card) {
                EXPECT_EQ(under.hovered, 0);
                EXPECT_EQ(under.clicked, 0);
            } else {
                EXPECT_GT(under.hovered, 0);
                EXPECT_EQ(under.clicked, 1);
            }
            // The card's own button, over the spot's other half.
            d.step(FrameDriver::click({180, 120}), frame);
            d.run(1, frame);
            EXPECT_EQ(under.clicked, card ? 0 : 2);
            EXPECT_EQ(over.clicked, card ? 1 : 0);

            // The card's fill is drawn after (over) everything of what lies under.
            std::optional<std::size_t> last_under;
            std::optional<std::size_t> first_over;
            for (std::size_t i = 0; i < d.meshes().size(); ++i)
                for (const Vertex& v : d.meshes()[i].vertices) {
                    if (v.color == std::array<std::uint8_t, 4>{0, 0, 1, 255})
                        last_under = i;
                    if (v.color == std::array<std::uint8_t, 4>{0, 0, 2, 255} && !first_over)
                        first_over = i;
                }
            ASSERT_TRUE(last_under);
            if (card) {
                ASSERT_TRUE(first_over);
                EXPECT_GT(*first_over, *last_under);
            }
        }
    }
}

// A menu opened over a card takes its clicks; the card's widget under the menu
// doesn't see them.
TEST(Areas, AMenuOverACardTakesItsClicks) {
    FrameDriver d;
    Seen card_button;
    int picked = 0;
    bool open_menu = true;
    auto frame = [&](Context& ctx) {
        Ui area = ctx.layer_ui(Layer::middle).area(Id("card"), ctx.screen_rect());
        area.block(ctx.screen_rect());
        const Response opener =
            area.interact({{10, 10}, {60, 30}}, Id("opener"), Sense::click_only());
        opener.popup_at(Id("menu"), std::exchange(open_menu, false), 300, {100, 100}, false,
                        [&](Ui& menu) {
                            if (menu.menu_button("A long entry of the menu").clicked)
                                ++picked;
                        });
        card_button.add(area.interact({{100, 100}, {400, 140}}, Id("button"), Sense::click_only()));
    };
    d.run(3, frame);
    d.step({FrameDriver::move({120, 110})}, frame);
    d.step(FrameDriver::click({120, 110}), frame);
    d.run(1, frame);
    EXPECT_EQ(picked, 1);
    EXPECT_EQ(card_button.clicked, 0);
    EXPECT_EQ(card_button.hovered, 0);
    // With the menu closed, the button takes the click.
    d.step(FrameDriver::click({120, 110}), frame);
    d.run(1, frame);
    EXPECT_EQ(card_button.clicked, 1);
}

// Two areas swap places when the frame shows them in the other order.
TEST(Areas, TheLaterShownLiesOnTop) {
    FrameDriver d;
    bool a_first = true;
    Seen a;
    Seen b;
    auto frame = [&](Context& ctx) {
        const Ui root = ctx.layer_ui(Layer::middle);
        auto show = [&](const char* name, Seen& seen) {
            Ui area = root.area(Id(name), ctx.screen_rect());
            seen.add(area.interact(spot, Id(name).with("button"), Sense::click_only()));
        };
        if (a_first) {
            show("a", a);
            show("b", b);
        } else {
            show("b", b);
            show("a", a);
        }
    };
    d.run(2, frame);
    d.step(FrameDriver::click(inside), frame);
    d.run(1, frame);
    EXPECT_EQ(a.clicked, 0);
    EXPECT_EQ(b.clicked, 1);
    a_first = false;
    d.run(2, frame);
    d.step(FrameDriver::click(inside), frame);
    d.run(1, frame);
    EXPECT_EQ(a.clicked, 1);
    EXPECT_EQ(b.clicked, 1);
}

} // namespace
} // namespace kelvane_ui::gui
