/*
 * Checks what installing a theme does to a context: its font families, its visuals and the ImGui
 * style in force during a frame. A look is applied to the current window scope first, then
 * install_visuals carries it into the context, and the style is read inside a step. Role colours
 * are converted to ImGui's floats for an exact comparison. The last test looks at the drawn meshes
 * instead, following a combo box from rest to open.
 */
#include "frame_fixture.hpp"

#include <imgui.h>

#include <gtest/gtest.h>

namespace kelvane_ui::theme {
namespace {

using widgets::test::straight_of;
using widgets::test::vertices_of;

// Turns a role's bytes into ImGui's range of 0 to 1, so 255 becomes exactly 1.
ImVec4 vec_of(Role r) {
    auto s = straight(color(r));
    return {s[0] / 255.0f, s[1] / 255.0f, s[2] / 255.0f, s[3] / 255.0f};
}

// Compares without a tolerance, so both colours must have been computed in the same way.
bool same(ImVec4 a, ImVec4 b) {
    return a.x == b.x && a.y == b.y && a.z == b.z && a.w == b.w;
}

TEST(Install, ProportionalFamilyStartsWithTheEmbeddedFace) {
    testing::FrameDriver d;
    install(d.ctx());
    const auto& defs = d.ctx().fonts();
    const auto& proportional = defs.families.at(gui::FontFamily::proportional);
    const std::vector<std::string> defaults{gui::library_face_name, gui::symbols_face_name};
    // The embedded face goes in front of the two default faces, which stay behind it for
    // characters it lacks.
    ASSERT_EQ(proportional.size(), 3u);
    EXPECT_EQ(proportional[0], "noto-sans-light");
    EXPECT_EQ(std::vector<std::string>(proportional.begin() + 1, proportional.end()), defaults);
    // The monospace family is left with the defaults alone.
    EXPECT_EQ(defs.families.at(gui::FontFamily::monospace), defaults);
    EXPECT_EQ(defs.font_data.at("noto-sans-light").bytes.size(), 500520u);
    // Installing again keeps one entry.
    install(d.ctx());
    EXPECT_EQ(d.ctx().fonts().families.at(gui::FontFamily::proportional).size(), 3u);
}

// The base style follows the look's darkness; the table's roles overwrite it.
TEST(InstallVisuals, BaseStyleAndRoles) {
    struct Case {
        std::string name;
        bool light;
    };
    for (const Case& c : {Case{"Matrix", false}, Case{"Dusk", false}, Case{"Paper", true}}) {
        SCOPED_TRACE(c.name);
        WindowLook window;
        // The scope must be open before the look is applied, and the look applied before
        // install_visuals, which is given no theme and takes the current one.
        WindowLook::Scope scope(window);
        apply_here(*Theme::built_in_named(c.name));
        testing::FrameDriver d;
        install_visuals(d.ctx());
        d.step({}, [&](gui::Context&) {
            const ImGuiStyle& s = ImGui::GetStyle();
            // A separate style filled by ImGui's own function serves as reference and leaves the
            // context's style untouched.
            ImGuiStyle base;
            EXPECT_EQ(d.ctx().visuals().dark, !c.light);
            EXPECT_EQ(d.ctx().visuals().hyperlink, color(Role::accent));
            EXPECT_EQ(d.ctx().visuals().warning, color(Role::warning));
            EXPECT_EQ(d.ctx().visuals().error, color(Role::error));
            if (c.light) {
                ImGui::StyleColorsLight(&base);
            } else {
                ImGui::StyleColorsDark(&base);
            }
            // No role sets the plot line colour, so it still shows whether the light or the dark
            // base was used; the colours after it come from roles.
            EXPECT_TRUE(same(s.Colors[ImGuiCol_PlotLines], base.Colors[ImGuiCol_PlotLines]));
            EXPECT_TRUE(same(s.Colors[ImGuiCol_Text], vec_of(Role::text)));
            EXPECT_TRUE(same(s.Colors[ImGuiCol_WindowBg], vec_of(Role::window)));
            EXPECT_TRUE(same(s.Colors[ImGuiCol_PopupBg], vec_of(Role::panel)));
            EXPECT_TRUE(same(s.Colors[ImGuiCol_Border], vec_of(Role::panel_border)));
            EXPECT_TRUE(same(s.Colors[ImGuiCol_FrameBgActive], vec_of(Role::button_hover)));
            EXPECT_TRUE(same(s.Colors[ImGuiCol_TextSelectedBg], vec_of(Role::selected)));
            EXPECT_EQ(s.WindowBorderSize, 1);
        });
        // The same values must still hold once the frame has ended.
        EXPECT_EQ(d.ctx().visuals().dark, !c.light);
        EXPECT_EQ(d.ctx().visuals().hyperlink, color(Role::accent));
        EXPECT_EQ(d.ctx().visuals().warning, color(Role::warning));
        EXPECT_EQ(d.ctx().visuals().error, color(Role::error));
        if (c.light) {
            EXPECT_EQ(straight(color(Role::text)),
                      (std::array<std::uint8_t, 4>{0x2b, 0x28, 0x24, 0xff}));
        }
    }
}

TEST(InstallVisuals, TransparentWindowColourGivesTheDarkStyle) {
    WindowLook window;
    WindowLook::Scope scope(window);
    Theme look = *Theme::built_in_named("Paper");
    // White in its colour channels but with an alpha of 0: judged by brightness alone it would
    // give the light style.
    look[Role::window] = 0xffffff00;
    apply_here(look);
    testing::FrameDriver d;
    install_visuals(d.ctx());
    d.step({}, [&](gui::Context&) {
        ImGuiStyle dark;
        ImGui::StyleColorsDark(&dark);
        EXPECT_TRUE(
            same(ImGui::GetStyle().Colors[ImGuiCol_PlotLines], dark.Colors[ImGuiCol_PlotLines]));
    });
}

// A pressed combo box shows the hover fill and an accent outline; an open one
// the hover outline.
TEST(BuiltInWidgets, ComboOutlineFollowsItsState) {
    widgets::test::Installed f(false);
    auto ui = [&](gui::Context& ctx) {
        gui::Ui ui = ctx.layer_ui(gui::Layer::middle);
        // The closure supplies the entries of the opened list.
        ui.combo({{10, 10}, {200, 34}}, gui::Id("look"), "Dusk",
                 [](gui::Ui& m) { m.menu_item("Paper"); });
    };
    auto has = [&](Role r) { return !vertices_of(f.driver.meshes(), straight_of(r)).empty(); };
    f.driver.step({}, ui);
    EXPECT_TRUE(has(Role::button_border));
    EXPECT_FALSE(has(Role::accent));
    f.driver.step({testing::FrameDriver::move({50, 20})}, ui);
    EXPECT_TRUE(has(Role::button_hover_border));
    f.driver.step({testing::FrameDriver::press({50, 20})}, ui);
    EXPECT_TRUE(has(Role::accent));
    EXPECT_TRUE(has(Role::button_hover));
    f.driver.step({testing::FrameDriver::release({50, 20})}, ui);
    // With the pointer away from the box, the hover outline expected below can come only from the
    // list being open.
    f.driver.step({testing::FrameDriver::move({300, 300})}, ui);
    f.driver.run(1, ui);
    // The accent belonged to the press and is gone after the release, although the list stays
    // open.
    EXPECT_FALSE(has(Role::accent));
    EXPECT_TRUE(has(Role::button_hover_border));
}

} // namespace
} // namespace kelvane_ui::theme
