// The patch card's toolbar in a headless GUI: clicks on each control, the
// variation boxes' rules, the macro popup, the variation menu and the status
// message's four seconds.

#include "../role_ink.hpp"
#include "view_fixture.hpp"

#include "kelplugin/editor/patch/toolbar.hpp"
#include "kelvane_ui/gui/context.hpp"
#include "kelvane_ui/gui/visuals.hpp"
#include "kelvane_ui/testing/frame_driver.hpp"

#include <gtest/gtest.h>

#include <optional>

using namespace kelplugin::editor::patch;
using kelvane_ui::gui::Event;
using kelvane_ui::gui::Key;
using kelvane_ui::gui::PointerButton;
using kelvane_ui::gui::Vec2;
using kelvane_ui::testing::FrameDriver;
namespace gui = kelvane_ui::gui;

namespace {

// The corner is off the origin, so a rectangle that leaves out the card's offset fails the
// geometry test. The card lies wholly inside the 1280 by 720 screen of the driver.
const gui::Rect card{{10, 20}, {1210, 700}};

// Drives one view's toolbar frame by frame. Each step() lays the controls out into `t` and lets
// head() draw them and take the input; the cases then click the rectangles in `t` and read what
// changed in `v` or was added to `actions`. Nothing here carries the actions out or empties the
// list between frames, so a case that counts them has to clear them itself. `f` is declared before
// `held`, which is built from it.
struct Toolbar : ::testing::Test {
    view_test::Fixture f;
    FrameDriver d{{1280, 720}};
    // A view can't be assigned (its option menu can't), so each case makes
    // a fresh one in place.
    std::optional<PatchView> held{f.view()};
    // emplace() builds the next view in the same storage, so this reference goes on naming the
    // current one. Emptying `held` would leave it dangling.
    PatchView& v = *held;
    // Counts from 0, like the indices of the boxes: the host's Variation 6 is 5 here.
    std::uint64_t shown = 0;
    std::vector<Action> actions;
    ToolbarRects t;

    // One frame without input fills `t`, so a case can click right away.
    Toolbar() { step({}); }

    // Runs one frame with these events. The layout gets the same card edges as head() and the
    // width of the word "Variation" measured in this frame's context, because the variation boxes
    // start after that word.
    void step(std::vector<Event> events) {
        d.step(std::move(events), [&](gui::Context& ctx) {
            gui::Ui ui = ctx.layer_ui(gui::Layer::middle);
            t = toolbar_rects(card.left(), card.top(), card.right(),
                              ctx.text_size("Variation", gui::FontId::proportional(10)).x);
            v.head(ui, card, shown, actions);
        });
    }
    // Clicks the middle of `r`. A rectangle whose two corners are the same point clicks exactly
    // there, which the popup cases use.
    void click(gui::Rect r, PointerButton b = PointerButton::primary) {
        step(FrameDriver::click(r.center(), b));
    }
    // Changes the patch directly, without an action, so `actions` stays as it was. The view must
    // hold a patch.
    void variations(std::size_t n) { v.patch->variations.resize(n); }
};

TEST_F(Toolbar, GeometryFollowsTheRowTable) {
    // The left group is measured from x0 and the right group back from x1, so only the space
    // between them changes with the card's width. With this card, undo spans 94 to 124 and FX
    // starts at 1210 - 76 = 1134.
    const float x0 = card.left(), y0 = card.top(), x1 = card.right();
    EXPECT_EQ(t.undo, (gui::Rect{{x0 + 84, y0 + 6}, {x0 + 114, y0 + 28}}));
    EXPECT_EQ(t.redo.left(), x0 + 118);
    EXPECT_EQ(t.cables.left(), x0 + 160);
    EXPECT_EQ(t.cables.width(), 64);
    EXPECT_FLOAT_EQ(t.variations[1].left() - t.variations[0].right(), 3);
    EXPECT_FLOAT_EQ(t.macro.left() - t.variations[7].right(), 15);
    EXPECT_EQ(t.macro.width(), 108);
    EXPECT_EQ(t.fx.left(), x1 - 76);
    EXPECT_EQ(t.voice.left(), x1 - 146);
    EXPECT_EQ(t.fit.left(), x1 - 204);
    EXPECT_EQ(t.zoom_in.left(), x1 - 232);
    EXPECT_EQ(t.zoom_label.left(), x1 - 288);
    EXPECT_EQ(t.zoom_out.left(), x1 - 316);
    // Message and prompt start at the same x but end differently: the message stops 8 before zoom
    // out, the prompt 14 before it (330 - 316).
    EXPECT_FLOAT_EQ(t.status_left, t.prompt_left);
    EXPECT_FLOAT_EQ(t.status_width, t.zoom_out.left() - 8 - t.prompt_left);
    // The prompt keeps clear of the zoom controls, and is never narrower than 40.
    EXPECT_FLOAT_EQ(t.prompt_width, x1 - 330 - t.prompt_left);
    // A card 100 wide would give 100 - 330 - prompt_left, which is negative, so the lower limit of
    // 40 applies.
    EXPECT_EQ(toolbar_rects(0, 0, 100, 50).prompt_width, 40);
}

TEST_F(Toolbar, ClicksActOnTheView) {
    struct Case {
        const char* name;
        std::size_t variations;
        std::uint64_t shown;
        bool voice, fx;
        // A member pointer rather than a rectangle, because `t` is filled again by every frame and
        // the rectangle must be read just before the click. It is null where `box` is set.
        gui::Rect ToolbarRects::*control;
        std::optional<std::size_t> box;
        // expectations
        std::optional<std::uint64_t> pending;
        bool voice_after, fx_after;
        bool layout_changed;
        Area current;
    };
    // A click on a box asks for its variation only if the patch has it and it isn't shown already.
    // Box 1 can be picked even in a patch without variations, as the row with `shown` 5 expects.
    // Voice can be hidden only while FX is shown, so one area stays visible.
    const std::vector<Case> cases = {
        {"box 2 of a patch with 0 variations",
         0,
         0,
         true,
         false,
         nullptr,
         1,
         {},
         true,
         false,
         false,
         Area::voice},
        {"box 8 of a patch with 12 variations", 12, 0, true, false, nullptr, 7, 7, true, false,
         false, Area::voice},
        {"the shown box", 4, 2, true, false, nullptr, 2, {}, true, false, false, Area::voice},
        {"host Variation 6 without variations: box 6",
         0,
         5,
         true,
         false,
         nullptr,
         5,
         {},
         true,
         false,
         false,
         Area::voice},
        {"host Variation 6 without variations: box 1", 0, 5, true, false, nullptr, 0, 0, true,
         false, false, Area::voice},
        {"Voice alone stays",
         1,
         0,
         true,
         false,
         &ToolbarRects::voice,
         {},
         {},
         true,
         false,
         false,
         Area::voice},
        {"FX shows and becomes current",
         1,
         0,
         true,
         false,
         &ToolbarRects::fx,
         {},
         {},
         true,
         true,
         true,
         Area::fx},
        {"Voice hides beside FX",
         1,
         0,
         true,
         true,
         &ToolbarRects::voice,
         {},
         {},
         false,
         true,
         true,
         Area::voice},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh view keeps a pending variation, a changed layout or the current area of one case
        // from reaching the next.
        held.emplace(f.view());
        variations(c.variations);
        shown = c.shown;
        v.voice_shown = c.voice;
        v.fx_shown = c.fx;
        // Both areas start scrolled away from the origin, so the check for FX below can tell a
        // reset from a scroll that was zero all along.
        v.scroll = {Vec2{5, 5}, Vec2{7, 7}};
        // Gives the new view a frame with this case's settings before the click arrives.
        step({});
        click(c.box ? t.variations[*c.box] : t.*c.control);
        EXPECT_EQ(v.pending_variation, c.pending);
        EXPECT_EQ(v.voice_shown, c.voice_after);
        EXPECT_EQ(v.fx_shown, c.fx_after);
        EXPECT_EQ(v.layout_changed, c.layout_changed);
        EXPECT_EQ(v.current_area, c.current);
        // Showing FX puts its own scroll, entry 1, back to the origin.
        if (c.current == Area::fx) {
            EXPECT_EQ(v.scroll[1], (Vec2{0, 0}));
        }
    }
}

TEST_F(Toolbar, UndoRedoCablesFitAndZoom) {
    click(t.undo);
    click(t.redo);
    // Stops the case here if an action is missing, since the next lines index both.
    ASSERT_EQ(actions.size(), 2u);
    EXPECT_TRUE(std::holds_alternative<Action::Undo>(actions[0].kind));
    EXPECT_TRUE(std::holds_alternative<Action::Redo>(actions[1].kind));

    click(t.cables);
    EXPECT_FALSE(v.show_cables);
    // Set to another value first, so that `asked` can only come from the click.
    v.fit = Fit::done;
    click(t.fit);
    EXPECT_EQ(v.fit, Fit::asked);

    // The zoom step is a factor and not a sum: zooming in gives 1 * 1.25, and zooming out from 1
    // gives 1 / 1.25 = 0.8, where subtracting 0.25 would give 0.75. The click on the label between
    // them goes back to 1.
    click(t.zoom_in);
    EXPECT_FLOAT_EQ(v.zoom, 1.25f);
    click(t.zoom_label);
    EXPECT_FLOAT_EQ(v.zoom, 1.0f);
    click(t.zoom_out);
    EXPECT_FLOAT_EQ(v.zoom, 0.8f);
    // Cables, fit and zoom change the view alone and add no action to the two from undo and redo.
    EXPECT_TRUE(actions.size() == 2u);
}

TEST_F(Toolbar, StatusMessageGoesAfterFourSeconds) {
    // The message starts without a time; the first frame that handles it stamps it with that
    // frame's time, and the four seconds count from there.
    v.status = Status{"Something went wrong.", std::nullopt};
    d.time = 100;
    step({});
    ASSERT_TRUE(v.status);
    EXPECT_DOUBLE_EQ(*v.status->time, 100);
    // Drops the requests of the earlier frames, so the count read below belongs to the frame at
    // 103.9 alone.
    d.take_repaint_requests();
    d.time = 103.9;
    step({});
    EXPECT_TRUE(v.status);
    EXPECT_GT(d.take_repaint_requests(), 0); // it keeps the frames coming until it goes
    // Exactly four seconds after the stamp of 100 the message is already gone; the limit itself no
    // longer counts as shown.
    d.time = 104.0;
    step({});
    EXPECT_FALSE(v.status);
}

// The status message has a room of its own: none of its pixels lies on a
// control of the row or on the prompt, however wide the card, and it shows
// where the card is as narrow as the smallest window gives it.
TEST_F(Toolbar, StatusMessageCoversNoControl) {
    namespace snapshot = kelvane_ui::snapshot;
    using kelvane_ui::theme::Role;
    const std::string message = "A cable had no jack to go to and was removed.";
    // With the right edge at 700, zoom out starts at 384, left of where the macro button ends.
    // That leaves no room between them, so this width checks only that nothing is covered, not
    // that the message shows.
    for (const float right : {1210.0f, 1100.0f, 700.0f}) {
        for (const bool prompt : {false, true}) {
            SCOPED_TRACE(testing::Message() << "card to " << right << (prompt ? ", a prompt" : ""));
            const gui::Rect c{{10, 20}, {right, 90}};
            v.macro_being_set = prompt ? std::optional<std::uint8_t>(2) : std::nullopt;
            // Paints one frame in a context of its own. The status is set again without a time on
            // each call, so a later picture can't find it stamped or expired by an earlier one. It
            // also fills `t` for the card `c`, so it must have run before the rectangles are read
            // below.
            const auto drawn = [&] {
                v.status = Status{message, std::nullopt};
                snapshot::Snapshot snap(1280, 100, 1);
                kelvane_ui::theme::install(snap.context());
                return snap.run({}, [&](gui::Ui& ui) {
                    t = toolbar_rects(
                        c.left(), c.top(), c.right(),
                        ui.ctx().text_size("Variation", gui::FontId::proportional(10)).x);
                    v.head(ui, c, shown, actions);
                });
            };
            const role_ink::Ink status = role_ink::of(Role::warning, drawn);
            if (right > 1000) {
                EXPECT_TRUE(status.bounds(status.all())) << "the message shows";
            }
            // The word has no rectangle in `t`, so its place is taken as the space from 14 after
            // the cables button to the first box.
            const gui::Rect label{{t.cables.right() + 14, c.top() + 6},
                                  {t.variations[0].left(), c.top() + 28}};
            std::vector<std::pair<std::string, gui::Rect>> controls = {{"undo", t.undo},
                                                                       {"redo", t.redo},
                                                                       {"cables", t.cables},
                                                                       {"Variation", label},
                                                                       {"macro", t.macro},
                                                                       {"zoom out", t.zoom_out},
                                                                       {"zoom", t.zoom_label},
                                                                       {"zoom in", t.zoom_in},
                                                                       {"fit", t.fit},
                                                                       {"voice", t.voice},
                                                                       {"fx", t.fx}};
            for (std::size_t k = 0; k < t.variations.size(); ++k)
                controls.push_back({"variation " + std::to_string(k + 1), t.variations[k]});
            for (const auto& [name, r] : controls)
                EXPECT_FALSE(status.bounds(r)) << "over " << name;
            // The prompt is painted in the accent colour (so is the shown
            // variation's number, which lies apart from the message).
            const role_ink::Ink accent = role_ink::of(Role::accent, drawn);
            // Compares pixels and not rectangles, because message and prompt have the same left
            // edge. The ASSERT ends the case at the first shared pixel instead of reporting up to
            // 128,000 of them.
            for (int y = 0; y < 100; ++y)
                for (int x = 0; x < 1280; ++x)
                    ASSERT_FALSE(status.at(x, y) && accent.at(x, y))
                        << "the message writes over the prompt at " << x << ", " << y;
        }
    }
}

// Probes a menu row by row from its top: for each height, opens the menu
// again and clicks there; returns what each click picked, in order, once.
template <class Open, class Pick>
std::vector<std::string> probe(FrameDriver& d, Vec2 top, Open open, Pick picked) {
    std::vector<std::string> out;
    // Steps of 3 hit a row several times, so a pick equal to the last one is dropped. Clicks that
    // pick nothing don't break such a run, and an entry that came back further down the menu would
    // be listed again.
    for (float dy = 2; dy < 420; dy += 3) {
        open();
        const std::optional<std::string> got = picked(Vec2{top.x + 30, top.y + dy});
        if (got && (out.empty() || out.back() != *got))
            out.push_back(*got);
    }
    (void)d;
    return out;
}

TEST_F(Toolbar, CopyMenuOffersTheOtherSevenInOrder) {
    const Vec2 at{300, 200};
    std::vector<Action> picked;
    // The sub-menu's content in a popup of its own under a rectangle at `at`.
    auto frame = [&](std::vector<Event> events) {
        d.step(std::move(events), [&](gui::Context& ctx) {
            gui::Ui ui = ctx.layer_ui(gui::Layer::middle);
            // Stands in for the menu's parent: a button 100 by 20 whose lower left corner is `at`,
            // so the popup's rows can be probed downwards from there.
            const gui::Response r = ui.interact({{at.x, at.y - 20}, {at.x + 100, at.y}},
                                                gui::Id("probe-button"), gui::Sense::click_only());
            r.popup_below(gui::Id("probe-popup"), r.clicked, 150,
                          [&](gui::Ui& menu) { copy_variation_menu(menu, 2, picked); });
        });
    };
    frame({});
    const std::vector<std::string> rows = probe(
        d, at,
        [&] {
            frame(FrameDriver::click({at.x + 10, at.y - 10}));
            frame({}); // a new popup is measured in its first frame
        },
        [&](Vec2 p) -> std::optional<std::string> {
            picked.clear();
            frame(FrameDriver::click(p));
            if (picked.empty())
                return std::nullopt;
            // Throws, and so fails the case, if the menu adds an action of another kind.
            const auto& copy = std::get<Action::CopyVariation>(picked.front().kind);
            // The menu closed with the pick: a second click there picks nothing.
            picked.clear();
            frame(FrameDriver::click(p));
            EXPECT_TRUE(picked.empty());
            return std::to_string(copy.from) + ">" + std::to_string(copy.to);
        });
    // Variation 2, the source, is left out of its own targets.
    EXPECT_EQ(rows, (std::vector<std::string>{"2>0", "2>1", "2>3", "2>4", "2>5", "2>6", "2>7"}));
}

TEST_F(Toolbar, VariationBoxMenuCopiesThroughItsSubMenu) {
    // The box clicked below is the third, index 2, which is why each expected copy starts with
    // "2>".
    variations(8);
    shown = 0;
    step({});
    const Vec2 at = t.variations[2].center();
    auto open = [&] {
        step({FrameDriver::move(at)});
        step(FrameDriver::click(at, PointerButton::secondary));
        step({}); // a new popup is measured in its first frame
    };
    // What a click at `p` picks after resting on the row at `row`, which
    // opens the row's sub-menu.
    auto pick = [&](Vec2 row, Vec2 p) -> std::optional<std::string> {
        open();
        // Cleared after opening, so that only what the click at `p` causes is read.
        actions.clear();
        step({FrameDriver::move(row)});
        // A second small move within the row, before the pointer goes on to the sub-menu.
        step({FrameDriver::move({row.x + 4, row.y})});
        step({FrameDriver::move(p)});
        step(FrameDriver::click(p));
        // Closes what the click may have left open, so the next open() starts without a menu.
        step({FrameDriver::key(Key::Escape)});
        step({FrameDriver::key(Key::Escape)});
        if (actions.empty())
            return std::nullopt;
        // The search clicks at places it doesn't know, so another kind of action is reported as
        // "other" instead of ending the case.
        const auto* copy = std::get_if<Action::CopyVariation>(&actions.front().kind);
        if (copy == nullptr)
            return "other";
        return std::to_string(copy->from) + ">" + std::to_string(copy->to);
    };
    // The heading row picks nothing; the "Copy to" row below it opens the
    // sub-menu to its right, whose first entry copies to variation 1.
    std::optional<Vec2> row, first;
    // The test doesn't know where the sub-menu appears, so it tries a grid: heights 2 to 58 in
    // steps of 4, and 100 to 240 to the right in steps of 20. The row that gets the pointer is at
    // the same height as the click, and the first "2>0" ends both loops.
    for (float dy = 2; dy < 60 && !first; dy += 4)
        for (float dx = 100; dx < 260 && !first; dx += 20) {
            const Vec2 r{at.x + 20, at.y + dy};
            if (pick(r, {at.x + dx, at.y + dy}) == "2>0") {
                row = r;
                first = Vec2{at.x + dx, at.y + dy};
            }
        }
    ASSERT_TRUE(first) << "no sub-menu entry found";
    EXPECT_FALSE(pick(*row, {at.x + 20, at.y + 2})) << "the heading picks nothing";
    std::vector<std::string> rows;
    // Starts 6 above the point found, which may lie anywhere within the first entry, and always
    // opens the sub-menu from the same row.
    for (float dy = -6; dy < 200; dy += 3) {
        const std::optional<std::string> got = pick(*row, {first->x, first->y + dy});
        if (got && (rows.empty() || rows.back() != *got))
            rows.push_back(*got);
    }
    EXPECT_EQ(rows, (std::vector<std::string>{"2>0", "2>1", "2>3", "2>4", "2>5", "2>6", "2>7"}));
}

TEST_F(Toolbar, MacroPopupRows) {
    struct Case {
        const char* name;
        std::optional<std::uint8_t> before;
        std::vector<std::string> rows; // what clicks down the popup give
    };
    std::vector<std::string> with_done{"none"};
    std::vector<std::string> without_done;
    for (int i = 0; i < 16; ++i) {
        // Picking the macro that is already set changes nothing, so 15 is missing from this list.
        if (i != 15)
            with_done.push_back(std::to_string(i));
        without_done.push_back(std::to_string(i));
    }
    const std::vector<Case> cases = {
        // Entry 15 keeps macro 15 set, which this probe cannot tell from no pick.
        {"while macro 16 is set: Done, then the macros", 15, with_done},
        {"without a macro set, Done takes no click", std::nullopt, without_done},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<std::string> rows = probe(
            d, {t.macro.left(), t.macro.bottom()},
            [&] {
                // Set again for every probe, because the pick before it changed the value, and
                // before the click, because the popup's Done row depends on it.
                v.macro_being_set = c.before;
                click(t.macro);
                step({});
            },
            [&](Vec2 p) -> std::optional<std::string> {
                click({p, p});
                // A pick is seen only as a change of the value. Done gives "none" when a macro was
                // set; without one it looks the same as a click that hit nothing.
                if (v.macro_being_set == c.before)
                    return std::nullopt;
                return v.macro_being_set ? std::to_string(*v.macro_being_set) : "none";
            });
        EXPECT_EQ(rows, c.rows);
    }
}

TEST_F(Toolbar, MacroButtonTogglesAndEscapeCloses) {
    // A second click on the button closes the popup: a click below it then
    // picks nothing.
    const Vec2 first_macro_row{t.macro.left() + 30, t.macro.bottom() + 40};
    click(t.macro);
    click(t.macro);
    click({first_macro_row, first_macro_row});
    EXPECT_FALSE(v.macro_being_set);
    click(t.macro);
    step({FrameDriver::key(Key::Escape)});
    click({first_macro_row, first_macro_row});
    EXPECT_FALSE(v.macro_being_set);
    // Open, the same click picks a macro.
    click(t.macro);
    step({});
    click({first_macro_row, first_macro_row});
    EXPECT_TRUE(v.macro_being_set);
}

} // namespace
