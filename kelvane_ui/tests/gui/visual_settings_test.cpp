/*
 * Changes a context's style by hand, applies a set of colours over it and reads the style back,
 * comparing colours as bytes and the rest with a freshly made dark style. Direct reads and writes
 * of the style happen inside an ImGuiScope for that context.
 */
#include "gui/impl.hpp"
#include "kelvane_ui/gui/visual_settings.hpp"

#include <gtest/gtest.h>

namespace {

using namespace kelvane_ui;

TEST(VisualSettings, OverwriteTheDarkStyleColoursAndKeepItsSizes) {
    gui::Context ctx;
    {
        gui::ImGuiScope scope(gui::ContextAccess::imgui(ctx));
        // Differs from the dark style's own rounding, so the comparison below can tell a reset
        // size from one left alone.
        ImGui::GetStyle().FrameRounding = 9;
    }
    gui::VisualSettings v;
    v.text = {230, 230, 235, 255};
    v.selection_fill = {48, 100, 161, 102};
    v.window_fill = {46, 46, 56, 255};
    v.panel_fill = {31, 31, 36, 255};
    gui::apply_visual_settings(ctx, v);
    EXPECT_EQ(gui::window_fill(ctx), v.window_fill);
    EXPECT_EQ(gui::panel_fill(ctx), v.panel_fill);

    gui::ImGuiScope scope(gui::ContextAccess::imgui(ctx));
    const ImGuiStyle& s = ImGui::GetStyle();
    ImGuiStyle dark;
    ImGui::StyleColorsDark(&dark);
    EXPECT_EQ(s.FrameRounding, dark.FrameRounding);
    EXPECT_EQ(s.Colors[ImGuiCol_ModalWindowDimBg].w, dark.Colors[ImGuiCol_ModalWindowDimBg].w);
    auto bytes = [](ImVec4 c) {
        return std::array<int, 4>{int(c.x * 255 + 0.5f), int(c.y * 255 + 0.5f),
                                  int(c.z * 255 + 0.5f), int(c.w * 255 + 0.5f)};
    };
    EXPECT_EQ(bytes(s.Colors[ImGuiCol_Text]), (std::array<int, 4>{230, 230, 235, 255}));
    EXPECT_EQ(bytes(s.Colors[ImGuiCol_WindowBg]), (std::array<int, 4>{46, 46, 56, 255}));
    // The premultiplied selection fill reaches the library straight: #4d99f2 at 40 %.
    auto sel = bytes(s.Colors[ImGuiCol_TextSelectedBg]);
    // Alpha 102 is 0.4, and it is divided out in linear light: 48 is about 0.030 there, which
    // gives 0.074, or 77 (0x4d) as a byte. Dividing the bytes directly would give 120.
    EXPECT_NEAR(sel[0], 0x4d, 1);
    EXPECT_NEAR(sel[1], 0x99, 1);
    EXPECT_NEAR(sel[2], 0xf2, 1);
    EXPECT_EQ(sel[3], 102);
}

} // namespace
