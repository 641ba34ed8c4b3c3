/*
 * Checks the text helpers behind a knob's menu, then the menu itself through simulated frames. The
 * text tests call read_amount, amount_text, cable_name and free_macros directly. The menu tests
 * build a patch from registered fixture kinds and feed pointer and key events to a FrameDriver,
 * whose frame callback interacts with one knob area and hands the response to macro_menu. That
 * callback leaves two results for the test to read between steps: `open`, whether the menu showed
 * in the latest frame, and `actions`, what the menu asked for.
 */
#include "kelplugin/editor/patch/knob.hpp"
#include "kelplugin/editor/patch/knob_menu.hpp"

#include "kelvane_ui/testing/frame_driver.hpp"
#include "support/fixtures.hpp"

#include <gtest/gtest.h>

using namespace kelplugin::editor::patch;
using kelvane_ui::testing::FrameDriver;

// Text is read as a percentage with or without the percent sign, so "600" gives 6.0 and "1e2"
// gives 1.0. Outer spaces, a doubled percent sign, one leading plus and the Unicode minus U+2212
// are accepted. A space between digits, a doubled plus, non-finite words and text without a number
// give no value.
TEST(KnobMenu, TypedAmountsReadInFourSteps) {
    struct Case {
        const char* text;
        std::optional<float> amount;
    } cases[] = {
        {"250 %", 2.5f},
        {"600", 6.0f},
        {"\u221212.345", -0.12345f},
        {"-12.345", -0.12345f},
        {"75%%", 0.75f},
        {" 5 % ", 0.05f},
        {"+40", 0.4f},
        {"abc", std::nullopt},
        {"nan", std::nullopt},
        {"inf", std::nullopt},
        {"-infinity", std::nullopt},
        {"", std::nullopt},
        {"%", std::nullopt},
        {"1e2", 1.0f},
        {"5 5", std::nullopt},
        {"++5", std::nullopt},
    };
    for (const Case& c : cases) {
        const auto read = read_amount(c.text);
        // Has to stop the test on a mismatch, because the block below dereferences c.amount
        // whenever `read` holds a value.
        ASSERT_EQ(read.has_value(), c.amount.has_value()) << c.text;
        if (read) {
            EXPECT_NEAR(*read, *c.amount, 1e-6) << c.text;
        }
    }
    // The other direction writes the sign out each time, and zero takes a plus.
    EXPECT_EQ(amount_text(1.0f), "+100 %");
    EXPECT_EQ(amount_text(-0.25f), "-25 %");
    EXPECT_EQ(amount_text(0.0f), "+0 %");
}

// The last argument of cable_name is the module looking along the cable, and the label names the
// opposite end.
TEST(KnobMenu, CableNamesSeenFromEitherEnd) {
    rovivev::testkit::FixtureSpec source("test/MenuSource", 1, 2);
    rovivev::testkit::FixtureSpec dest("test/MenuDest", 2, 0, 2);
    rovivev::testkit::Registered a(source), b(dest);
    rovivev::patch::Patch patch;
    const auto lfo = patch.add_module(*rovivev::manifest::spec(source.kind),
                                      rovivev::patch::Area::voice, 0, 0, "LFO");
    const auto filter = patch.add_module(*rovivev::manifest::spec(dest.kind),
                                         rovivev::patch::Area::voice, 17, 0, "Filter");
    patch.find(lfo)->name = "LFO";
    // Without a name of its own the module is labelled by its kind, hence "test/MenuDest" below.
    patch.find(filter)->name = "";
    const auto into_knob = rovivev::patch::CableSpec::to_knob(lfo, 1, filter, 1, 1.0f);
    rovivev::patch::CableSpec into_jack{.from = lfo, .from_port = 0, .to = filter, .to_port = 1};
    EXPECT_EQ(cable_name(patch, into_knob, filter), "LFO out1");
    EXPECT_EQ(cable_name(patch, into_knob, lfo), "test/MenuDest knob1 knob");
    EXPECT_EQ(cable_name(patch, into_jack, lfo), "test/MenuDest in1");
    // Port 7 lies past the source's outputs: the port part comes out empty, while the module name
    // and the separating space remain.
    rovivev::patch::CableSpec far_beyond{.from = lfo, .from_port = 7, .to = filter};
    EXPECT_EQ(cable_name(patch, far_beyond, filter), "LFO ");
    rovivev::patch::CableSpec gone{.from = 99, .to = filter};
    EXPECT_EQ(cable_name(patch, gone, filter), "?");
}

TEST(KnobMenu, OpensOnRightClickAndClosesOnEscape) {
    rovivev::testkit::FixtureSpec spec("test/MenuKnob", 0, 0, 1);
    rovivev::testkit::Registered reg(spec);
    rovivev::patch::Patch patch;
    const auto id = patch.add_module(*rovivev::manifest::spec(spec.kind),
                                     rovivev::patch::Area::voice, 0, 0, "K");
    const auto& param = rovivev::manifest::spec(spec.kind)->params[0];
    std::vector<Action> actions;
    bool open = false;
    const kelvane_ui::gui::Rect rect =
        kelvane_ui::gui::Rect::from_center_size({100, 100}, {24, 24});
    auto frame = [&](kelvane_ui::gui::Context& ctx) {
        auto ui = ctx.layer_ui(kelvane_ui::gui::Layer::middle);
        auto r = ui.interact(rect, knob_id(id, 0), kelvane_ui::gui::Sense::click_and_drag());
        macro_menu(r, id, 0, param, patch, 0, actions);
        // Cleared in every frame because the callback below runs only while the menu is shown;
        // otherwise a closed menu would still read as open.
        open = false;
        r.context_menu([&](kelvane_ui::gui::Ui&) { open = true; });
    };
    FrameDriver d({800, 600});
    d.step({FrameDriver::move(rect.center())}, frame);
    d.step(FrameDriver::click(rect.center(), kelvane_ui::gui::PointerButton::secondary), frame);
    d.step({}, frame);
    EXPECT_TRUE(open);
    d.step({FrameDriver::key(kelvane_ui::gui::Key::Escape)}, frame);
    d.step({}, frame);
    EXPECT_FALSE(open);
    // Opening and dismissing the menu must not change the patch.
    EXPECT_TRUE(actions.empty());
}

TEST(KnobMenu, MacrosOnOffer) {
    std::vector<rovivev::patch::KnobSpan> morphs;
    EXPECT_EQ(free_macros(morphs).size(), 16u);
    morphs.push_back({3, 1.0f});
    // Macros run from 0 to 15, so 20 takes none off the list: 16 less macro 3 leaves 15.
    morphs.push_back({20, 1.0f});
    const auto free = free_macros(morphs);
    EXPECT_EQ(free.size(), 15u);
    EXPECT_EQ(std::count(free.begin(), free.end(), 3), 0);
    // Macro 3 is now listed twice, which must not upset the result.
    for (std::uint64_t m = 0; m < 16; ++m)
        morphs.push_back({m, 0.5f});
    EXPECT_TRUE(free_macros(morphs).empty());
}

// A click into the amount field of a cable into the knob used to close the
// menu, so no amount could be typed; now the field takes the click and hands
// its amount over with Enter. A click on a plain line still closes the menu.
TEST(KnobMenu, AClickIntoTheAmountFieldKeepsTheMenuOpenForTyping) {
    namespace gui = kelvane_ui::gui;
    rovivev::testkit::FixtureSpec source("test/TypeSource", 0, 1);
    rovivev::testkit::FixtureSpec dest("test/TypeDest", 0, 0, 1);
    rovivev::testkit::Registered a(source), b(dest);
    rovivev::patch::Patch patch;
    const auto lfo = patch.add_module(*rovivev::manifest::spec(source.kind),
                                      rovivev::patch::Area::voice, 0, 0, "LFO");
    const auto id = patch.add_module(*rovivev::manifest::spec(dest.kind),
                                     rovivev::patch::Area::voice, 17, 0, "K");
    // The cable into knob 0 gives the menu its amount field, starting at 0.5.
    patch.cables.push_back(rovivev::patch::CableSpec::to_knob(lfo, 0, id, 0, 0.5f));
    const auto& param = rovivev::manifest::spec(dest.kind)->params[0];
    std::vector<Action> actions;
    bool open = false;
    const gui::Rect rect = gui::Rect::from_center_size({100, 100}, {24, 24});
    auto frame = [&](gui::Context& ctx) {
        auto ui = ctx.layer_ui(gui::Layer::middle);
        auto r = ui.interact(rect, knob_id(id, 0), gui::Sense::click_and_drag());
        macro_menu(r, id, 0, param, patch, 0, actions);
        open = false;
        r.context_menu([&](gui::Ui&) { open = true; });
    };
    FrameDriver d({800, 600});
    auto open_menu = [&] {
        d.step({FrameDriver::move(rect.center())}, frame);
        d.step(FrameDriver::click(rect.center(), gui::PointerButton::secondary), frame);
        d.step({}, frame);
        d.step({}, frame);
    };
    // The field lies right of the 160 wide slider, some rows down the menu.
    auto committed_at = [&](gui::Vec2 at) {
        // Drops what an earlier attempt left behind, since exactly one action is expected per
        // attempt.
        actions.clear();
        open_menu();
        d.step({FrameDriver::move(at)}, frame);
        d.step(FrameDriver::click(at), frame);
        d.step({}, frame);
        const bool stayed = open;
        d.step({FrameDriver::key(gui::Key::Enter)}, frame);
        d.step({}, frame);
        const bool still = open;
        // Closes the menu so that the next attempt starts afresh.
        d.step({FrameDriver::key(gui::Key::Escape)}, frame);
        d.step({}, frame);
        const auto* amount =
            actions.size() == 1 ? std::get_if<Action::Amount>(&actions[0].kind) : nullptr;
        // Nothing is typed, so Enter must hand back the cable's own 0.5, marked final, with the
        // menu open both after the click and after Enter.
        return stayed && still && amount != nullptr && amount->final && amount->amount == 0.5f;
    };
    bool committed = false;
    // Searches for the field's row instead of fixing its height: offsets 20, 24 and so on up to
    // 116, ending at the first that commits.
    for (float dy = 20; dy < 120 && !committed; dy += 4)
        committed = committed_at(rect.center() + gui::Vec2{200, dy});
    EXPECT_TRUE(committed);

    // The value line at the top is a plain entry: a click there closes.
    open_menu();
    // Without an open menu here, the closing check at the end would pass for nothing.
    ASSERT_TRUE(open);
    const gui::Vec2 line = rect.center() + gui::Vec2{30, 12};
    d.step({FrameDriver::move(line)}, frame);
    d.step(FrameDriver::click(line), frame);
    d.step({}, frame);
    EXPECT_FALSE(open);
}
