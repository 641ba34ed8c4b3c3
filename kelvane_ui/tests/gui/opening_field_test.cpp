// Keys typed right after the click that opens a text field reach that field,
// in order, however the frames fall between the click and the keys (a busy
// or stopped program hands them on together, or one a frame) and however late
// the field takes the focus: none of them reaches the widgets, which take keys
// outside a field for shortcuts or notes, also not in the frame in which
// Enter ends the field. Where no field opens, the keys go on to the widgets.

#include "kelvane_ui/testing/drags.hpp"
#include "kelvane_ui/testing/frame_driver.hpp"
#include "kelvane_ui/testing/typing.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kelvane_ui::gui {
namespace {

using testing::FrameDriver;

// How the opener's click opens the field.
struct Road {
    const char* what;
    bool opens = true;         // the click opens the field
    bool multiline = false;    // the adapter's own many-line field, else the library's
    bool double_click = false; // only the second click of a quick pair opens it
    bool later = false;        // the field is drawn before the opener: from the next frame
    bool claims = false;       // the opener claims the keyboard for the field
};

TEST(OpeningField, KeysTypedRightAfterTheClickLandInTheFieldHoweverTheFramesFall) {
    const Road roads[] = {
        {.what = "a field drawn with the focus in the frame of the click"},
        {.what = "the many-line field", .multiline = true},
        {.what = "a field drawn from the frame after, claimed", .later = true, .claims = true},
        {.what = "the many-line field from the frame after, claimed",
         .multiline = true,
         .later = true,
         .claims = true},
        {.what = "a field a double-click opens", .double_click = true},
        {.what = "a claimed field a double-click opens",
         .double_click = true,
         .later = true,
         .claims = true},
        {.what = "a click that opens nothing", .opens = false},
        {.what = "a claim that no field follows", .opens = false, .claims = true},
    };
    const Rect opener{{500, 300}, {560, 330}};
    const std::vector<Event> keys = testing::typed("zx\n");
    for (const Road& road : roads) {
        SCOPED_TRACE(road.what);
        FrameDriver d;
        bool open = false;
        bool fresh = false;
        std::string text;
        int widget_keys = 0;
        const auto field = [&](Ui& ui) {
            Ui::TextEditOptions options;
            options.multiline = road.multiline;
            options.focus = std::exchange(fresh, false);
            ui.text_edit({{10, 10}, {400, road.multiline ? 120.0f : 34.0f}}, Id("field"), text,
                         options);
        };
        const auto draw = [&](Context& ctx) {
            Ui ui = ctx.layer_ui(Layer::middle);
            if (open && road.later)
                field(ui);
            const Response r = ui.interact(opener, Id("opener"), Sense::click_only());
            if (r.clicked && (r.double_clicked || !road.double_click)) {
                open = open || road.opens;
                fresh = road.opens;
                if (road.claims)
                    ctx.claim_keyboard();
            }
            if (open && !road.later)
                field(ui);
        };
        const FrameDriver::UiFn ui = [&](Context& ctx) {
            // What the widgets drawn before the field or after it see: the
            // keys pressed outside a text field.
            const bool seen_before = !ctx.wants_keyboard_input();
            draw(ctx);
            if (seen_before || !ctx.wants_keyboard_input())
                for (const Event& e : ctx.input().events)
                    if (const auto* k = std::get_if<event::KeyEvent>(&e); k && k->pressed)
                        ++widget_keys;
        };
        std::vector<Event> batch = {FrameDriver::press(opener.center()),
                                    FrameDriver::release(opener.center())};
        if (road.double_click)
            batch.insert(batch.end(), batch.begin(), batch.end());
        batch.insert(batch.end(), keys.begin(), keys.end());
        const auto typed = [&](const std::vector<bool>& cuts) {
            open = false;
            text.clear();
            widget_keys = 0;
            d.time += 1;
            d.step({FrameDriver::move(opener.center())}, ui);
            d.feed(batch, cuts, ui);
            d.run(2, ui);
            const std::string got = text + " / " + std::to_string(widget_keys) + " keys elsewhere";
            // Out of the field again.
            d.step(FrameDriver::click({700, 500}), ui);
            d.run(1, ui);
            return got;
        };
        d.run(2, ui);
        // Enter ends the one-line field, and starts a line in the other.
        const std::string want = !road.opens      ? " / 3 keys elsewhere"
                                 : road.multiline ? "zx\n / 0 keys elsewhere"
                                                  : "zx / 0 keys elsewhere";
        int failures = 0;
        for (const std::vector<bool>& cuts : testing::every_window_cut(batch)) {
            const std::string got = typed(cuts);
            if (got != want && ++failures <= 3)
                ADD_FAILURE() << "\"" << got << "\" with frames "
                              << testing::shown_cut(batch, cuts);
        }
    }
}

} // namespace
} // namespace kelvane_ui::gui
