// A card lies over everything drawn before it: a click or a hover inside it
// never reaches the module browser, another card, the notes field, the
// keyboard or the patch's canvas under it, though each takes the same click
// without the card.

#include "editor_fixture.hpp"

#include "kelplugin/editor/patch/canvas_frame.hpp"

#include <functional>

namespace {

namespace gui = kelvane_ui::gui;
namespace theme = kelvane_ui::theme;
using kel_test::EditorTest;
using kelplugin::editor::Window;
using kelvane_ui::testing::FrameDriver;

// The cards of the top-level frame, each opened as the title bar opens it;
// `rows` when the card has rows of its own where the module browser lies.
struct Card {
    const char* name;
    std::function<void(Window&)> open;
    bool rows = false;
};

const std::vector<Card> cards = {
    {"settings", [](Window& w) { w.settings_panel.open = true; }},
    {"about", [](Window& w) { w.about_open = true; }},
    {"save", [](Window& w) { w.save_panel.open = true; }},
    {"patch browser", [](Window& w) { w.browser.open = true; }, true},
};

void close_cards(Window& w) {
    w.settings_panel.open = w.about_open = w.save_panel.open = w.browser.open = false;
}

class Overlays : public EditorTest {
protected:
    std::size_t modules() const { return window->patch_view.patch->modules.size(); }

    // The module browser open over the patch view; its rectangle.
    gui::Rect open_module_browser() {
        window->show_patch = true;
        window->patch_view.add_menu_open = true;
        step();
        step();
        const gui::Rect b = window->patch_view.body;
        using kelplugin::editor::patch::browser_width;
        using kelplugin::editor::patch::popup_inset;
        return {{b.right() - popup_inset - browser_width, b.top() + popup_inset},
                {b.right() - popup_inset, b.bottom() - popup_inset}};
    }
    void click(gui::Vec2 at) {
        step({FrameDriver::move(at)});
        step(FrameDriver::click(at));
        step();
    }
    // Whether the last frame drew in the role's colour inside the rectangle.
    bool drawn_in(theme::Role role, gui::Rect r) {
        theme::WindowLook::Scope look(window->look);
        const auto c = theme::straight(theme::color(role));
        for (const gui::ClippedMesh& m : driver.meshes())
            for (const gui::Vertex& v : m.vertices)
                if (v.color == c && r.contains(v.pos) && m.clip.contains(v.pos))
                    return true;
        return false;
    }
};

// The issue's case, for every card: the patch view with the module browser
// open, a card over it; a click where a module of the browser lies adds
// nothing, and no row of the browser lights under the pointer.
TEST_F(Overlays, NoCardLetsAClickOrAHoverThroughToTheModuleBrowser) {
    make();
    step();
    const gui::Rect browser = open_module_browser();
    // A module's row of the browser: clicked, it adds the module.
    std::optional<gui::Vec2> row;
    for (float y = browser.top() + 60; y < browser.bottom() - 20 && !row; y += 7) {
        const std::size_t before = modules();
        click({browser.right() - 60, y});
        if (modules() > before)
            row = gui::Vec2{browser.right() - 60, y};
        window->patch_view.add_menu_open = true;
    }
    ASSERT_TRUE(row) << "no module row found in the browser";
    // The rows of the pages' column level with it.
    const gui::Rect band{{row->x - 80, row->y - 11}, {browser.right(), row->y + 11}};
    // The search field, which took the keys when the browser opened again,
    // lights nothing else while it has them: a click on the browser's
    // heading takes them from it.
    click({browser.center().x, browser.top() + 14});
    step({FrameDriver::move(*row + gui::Vec2{1, 0})});
    step();
    ASSERT_TRUE(drawn_in(theme::Role::row_hover, band)) << "the row doesn't light without a card";

    for (const Card& card : cards) {
        SCOPED_TRACE(card.name);
        card.open(*window);
        step();
        step();
        const std::size_t before = modules();
        click(*row);
        EXPECT_EQ(modules(), before) << "the click reached the module browser";
        step({FrameDriver::move(*row + gui::Vec2{1, 0})});
        step();
        if (!card.rows) {
            EXPECT_FALSE(drawn_in(theme::Role::row_hover, band)) << "a row lights under the card";
        }
        close_cards(*window);
        window->patch_view.add_menu_open = true;
        step();
        step();
    }
}

// A card over another card: the Settings card, drawn after the About card,
// keeps the click on the About card's Close button from it.
TEST_F(Overlays, ACardOverAnotherTakesItsClicks) {
    make();
    step();
    // The About card, 420 × 280, centred in the 1200 × 600 window; its Close
    // button at its inner rectangle's bottom-right corner.
    const gui::Vec2 about_close{786 - 36, 420 - 14};
    window->about_open = true;
    step();
    step();
    click(about_close);
    ASSERT_FALSE(window->about_open) << "the Close button isn't where it was looked for";

    window->about_open = true;
    window->settings_panel.open = true;
    step();
    step();
    click(about_close);
    EXPECT_TRUE(window->about_open);
    EXPECT_TRUE(window->settings_panel.open);
}

// The side panels and the canvas under a card.
TEST_F(Overlays, NoCardLetsAClickThroughToThePanelsUnderIt) {
    write_settings(R"("notes_open": true, "keyboard_open": true)");
    make();
    window->show_patch = true;
    step();
    step();
    ASSERT_TRUE(window->placed.notes);
    ASSERT_TRUE(window->placed.keyboard);
    ASSERT_TRUE(window->placed.patch);
    const auto notes_played = [&] {
        keyboards::Event e;
        int n = 0;
        while (shared.notes.pop(e))
            ++n;
        return n;
    };
    struct Under {
        const char* what;
        std::function<gui::Vec2()> at;
        std::function<bool()> reacted; // after a click at `at`
    };
    // A point of the canvas where a click selects a module.
    std::optional<gui::Vec2> module_at;
    ASSERT_TRUE(window->patch_view.area_rects[0]);
    const gui::Rect voice = *window->patch_view.area_rects[0];
    for (float y = voice.top() + 20; y < voice.bottom() && !module_at; y += 25)
        for (float x = voice.left() + 20; x < voice.right() && !module_at; x += 40) {
            window->patch_view.selection.clear();
            click({x, y});
            if (!window->patch_view.selection.empty())
                module_at = gui::Vec2{x, y};
        }
    ASSERT_TRUE(module_at) << "no module found on the canvas";
    const std::vector<Under> unders = {
        {"the notes field", [&] { return window->placed.notes->center(); },
         [&] { return driver.ctx().wants_keyboard_input(); }},
        {"the keyboard", [&] { return window->placed.keyboard->center(); },
         [&] { return notes_played() > 0; }},
        {"a module on the canvas", [&] { return *module_at; },
         [&] { return !window->patch_view.selection.empty(); }},
    };
    for (const Under& u : unders) {
        for (const Card& card : cards) {
            for (const bool covered : {false, true}) {
                SCOPED_TRACE(std::string(u.what) + (covered ? " under the " : " without the ") +
                             card.name + " card");
                // A blank start: nothing focused, selected or played.
                close_cards(*window);
                click({6, 6});
                window->patch_view.selection.clear();
                (void)notes_played();
                if (covered)
                    card.open(*window);
                step();
                step();
                const gui::Vec2 at = u.at();
                step({FrameDriver::move(at)});
                step({FrameDriver::press(at)});
                const bool reacted = u.reacted();
                step({FrameDriver::release(at)});
                step();
                EXPECT_EQ(reacted || u.reacted(), !covered);
            }
        }
    }
}

} // namespace
