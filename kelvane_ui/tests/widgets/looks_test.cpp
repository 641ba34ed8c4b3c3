/*
 * Draws the kit's widgets in a headless frame under each built-in look and checks that the look's
 * colours reach the meshes. The look is applied first, then the fixture installs the visuals and
 * the frames run. Afterwards the vertices are searched for the colours of six roles, which shows
 * that they were used but not where.
 */
#include "frame_fixture.hpp"

#include "kelvane_ui/widgets/widgets.hpp"

#include <gtest/gtest.h>

namespace kelvane_ui::widgets {
namespace {

using gui::Rect;
using test::straight_of;
using test::vertices_of;
using theme::Role;

// Every widget of the kit in one headless frame, in each built-in look.
TEST(Looks, EveryWidgetDrawsInEachLook) {
    for (const theme::Theme& look : theme::Theme::built_in()) {
        SCOPED_TRACE(look.name);
        theme::WindowLook window;
        // Declared after the window, so it is destroyed before it; the fixture below goes first of
        // all.
        theme::WindowLook::Scope scope(window);
        theme::apply_here(look);
        test::Installed f;
        std::string text = "Pad";
        bool check = true;
        // text and check live outside the callback, so both frames work on the same values.
        f.driver.run(2, [&](gui::Context& ctx) {
            gui::Ui back = ctx.layer_ui(gui::Layer::background);
            back.painter().rect_filled(ctx.screen_rect(), 0, theme::color(Role::window));
            gui::Ui ui = ctx.layer_ui(gui::Layer::middle);
            Rect inner = section(ui, {{10, 10}, {390, 290}}, "Section");
            sheet(ui, {{400, 10}, {790, 290}});
            brand(ui, {{420, 20}, {600, 50}}, "RIVIRAV");
            group_title(ui.painter(), "group", {420, 60});
            head(ui.painter(), "heading", 420, 80);
            arc(ui.painter(), theme::cable(3), {500, 200}, 20, -2.4f, 2.4f);
            // Steps of 90 leave gaps of 10 between buttons 80 wide. The labels are equal, so the
            // style number keeps the ids apart.
            for (int style = 0; style < 3; ++style) {
                button(ui,
                       Rect::from_min_size({inner.left() + 90.0f * style, inner.top()}, {80, 24}),
                       "Button", style, style == 1,
                       gui::Id("b").with(static_cast<std::uint64_t>(style)));
            }
            button(ui, Rect::from_min_size({inner.left(), inner.top() + 30}, {24, 24}), "undo",
                   std::uint64_t{1});
            ui.text_edit(Rect::from_min_size({inner.left(), inner.top() + 60}, {200, 24}),
                         gui::Id("edit"), text);
            ui.checkbox(Rect::from_min_size({inner.left(), inner.top() + 90}, {200, 24}),
                        gui::Id("check"), check, "Check");
            ui.combo(Rect::from_min_size({inner.left(), inner.top() + 120}, {200, 24}),
                     gui::Id("combo"), "Dusk", [](gui::Ui& menu) { menu.menu_item("Paper"); });
            gui::Ui front = ctx.layer_ui(gui::Layer::foreground);
            // The escaped bytes are the UTF-8 form of U+2212, the minus sign.
            card(front, {{200, 320}, {600, 580}}, "Card \xE2\x88\x92 one");
        });
        EXPECT_FALSE(f.driver.meshes().empty());
        for (Role r : {Role::window, Role::panel, Role::button, Role::accent, Role::text_button,
                       Role::well}) {
            // Alpha must match too, so vertices faded by anti-aliasing don't count.
            EXPECT_FALSE(vertices_of(f.driver.meshes(), straight_of(r)).empty())
                << theme::key_of(r);
        }
    }
}

} // namespace
} // namespace kelvane_ui::widgets
