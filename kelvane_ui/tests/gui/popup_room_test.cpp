// Pop-ups stay inside the window: opened by an edge they move in, taller
// than the window their content scrolls, and when their content grows after
// they opened they move in again. Every entry can be brought into the window
// with the wheel and picked with a click.

#include "kelvane_ui/testing/frame_driver.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

namespace kelvane_ui::gui {
namespace {

using testing::FrameDriver;

enum class Opens { below, above, at_pointer };

struct Case {
    const char* what;
    Rect opener;
    Opens opens;
    std::size_t entries;
    // The entries in a scrolling list inside the pop-up, which measures its
    // content a frame after it drew it, as the choosers' lists do.
    bool measured_late = false;
};

const Vec2 screen{800, 300};

const Case cases[] = {
    {"a list below an opener at the window's bottom", {{20, 260}, {120, 280}}, Opens::below, 8},
    {"a list above an opener at the window's top", {{20, 10}, {120, 30}}, Opens::above, 8},
    {"a list below an opener at the window's right edge", {{740, 20}, {790, 40}}, Opens::below, 4},
    {"a list taller than the window", {{20, 100}, {120, 120}}, Opens::below, 40},
    {"a list measured as it opens, below an opener at the bottom",
     {{20, 260}, {120, 280}},
     Opens::below,
     8,
     true},
    {"a context menu opened low", {{0, 200}, {800, 300}}, Opens::at_pointer, 8},
    {"a context menu measured as it opens, opened low",
     {{0, 200}, {800, 300}},
     Opens::at_pointer,
     8,
     true},
    {"a context menu taller than the window", {{0, 200}, {800, 300}}, Opens::at_pointer, 40},
};

struct Popup {
    const Case& c;
    FrameDriver d{screen};
    std::vector<Rect> entries;
    std::vector<std::size_t> picked;
    bool open = false;

    void add(Ui& menu) {
        entries.assign(c.entries, Rect{});
        for (std::size_t i = 0; i < c.entries; ++i) {
            const Response r = menu.menu_button("Entry number " + std::to_string(i + 1));
            entries[i] = r.rect;
            if (r.clicked)
                picked.push_back(i);
        }
    }
    void frame(Context& ctx) {
        Ui ui = ctx.layer_ui(Layer::middle);
        const Response r = ui.interact(c.opener, Id("opener"), Sense::click_only());
        const auto list = [&](Ui& menu) {
            if (!c.measured_late)
                return add(menu);
            menu.menu_scroll(Id("list"), std::numeric_limits<float>::infinity(),
                             [&](Ui& inner) { add(inner); });
        };
        const Vec2 corner{c.opener.left(),
                          c.opens == Opens::above ? c.opener.top() : c.opener.bottom()};
        switch (c.opens) {
        case Opens::below:
        case Opens::above:
            open =
                r.popup_at(Id("list-popup"), r.clicked, 120, corner, c.opens == Opens::above, list);
            break;
        case Opens::at_pointer:
            open = r.context_menu(list);
            break;
        }
    }
    void step(std::vector<Event> events) {
        d.step(std::move(events), [&](Context& ctx) { frame(ctx); });
    }
    void open_it() {
        const Vec2 at = c.opener.center();
        step({FrameDriver::move(at)});
        step(FrameDriver::click(at, c.opens == Opens::at_pointer ? PointerButton::secondary
                                                                 : PointerButton::primary));
        // A new pop-up measures itself, and a list inside it one frame later.
        for (int i = 0; i < 4; ++i)
            step({});
    }
    // Clear of the window's edges by a pop-up's own margins, where an entry
    // shows whole.
    static constexpr float margin = 8;
    static bool inside(Rect r) {
        return r.min.x >= 0 && r.min.y >= margin && r.max.x <= screen.x &&
               r.max.y <= screen.y - margin;
    }
};

TEST(PopupRoom, EveryEntryCanBeReachedInsideTheWindow) {
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Popup p{c};
        // The last first: on the first opening, the entries furthest from
        // where it opens.
        for (std::size_t i = c.entries; i-- > 0;) {
            SCOPED_TRACE("entry " + std::to_string(i + 1));
            p.open_it();
            ASSERT_TRUE(p.open);
            ASSERT_EQ(p.entries.size(), c.entries);
            // The wheel, turned over an entry that shows, brings it in.
            for (int notch = 0; notch < 100 && !Popup::inside(p.entries[i]); ++notch) {
                Vec2 over{};
                for (const Rect& e : p.entries)
                    if (Popup::inside(e))
                        over = e.center();
                const float up = p.entries[i].top() < Popup::margin ? 1.0f : -1.0f;
                p.step({FrameDriver::move(over)});
                p.step({FrameDriver::wheel({0, up}, WheelUnit::line)});
                p.step({});
            }
            ASSERT_TRUE(Popup::inside(p.entries[i]))
                << "it lies at " << p.entries[i].left() << ", " << p.entries[i].top() << " to "
                << p.entries[i].right() << ", " << p.entries[i].bottom();
            p.picked.clear();
            p.step({FrameDriver::move(p.entries[i].center())});
            p.step(FrameDriver::click(p.entries[i].center()));
            p.step({});
            EXPECT_EQ(p.picked, std::vector<std::size_t>{i});
            // Closed by the pick, or else by a click outside it.
            if (p.open) {
                p.step(FrameDriver::click({screen.x - 2, 2}));
                p.step({});
            }
            ASSERT_FALSE(p.open);
        }
    }
}

} // namespace
} // namespace kelvane_ui::gui
