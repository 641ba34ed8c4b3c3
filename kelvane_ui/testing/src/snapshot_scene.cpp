/*
 * Draws a fixed scene at fixed coordinates: the background first, then shapes, texts and widgets
 * over it, and last a slider in an ImGui window of its own. The check box and slider values are
 * static, so they carry over from one call to the next within a process.
 */
#include "kelvane_ui/testing/snapshot_scene.hpp"

#include "gui/impl.hpp"
#include "kelvane_ui/theme/active.hpp"
#include "kelvane_ui/widgets/widgets.hpp"

#include <string>

namespace kelvane_ui::testing {

gui::ColorImage checker_picture() {
    gui::ColorImage img(4, 4);
    for (std::size_t y = 0; y < 4; ++y) {
        for (std::size_t x = 0; x < 4; ++x) {
            img.at(x, y) = (x + y) % 2 == 0 ? std::array<std::uint8_t, 4>{230, 80, 40, 255}
                                            : std::array<std::uint8_t, 4>{30, 90, 200, 160};
        }
    }
    return img;
}

void snapshot_scene(gui::Context& ctx, gui::TextureId picture) {
    gui::Ui ui = ctx.layer_ui(gui::Layer::middle);
    gui::Painter p = ui.painter();
    p.rect_filled(ctx.screen_rect(), 0, theme::color(theme::Role::window));
    widgets::card(ui, {{8, 8}, {192, 120}}, "Card");
    widgets::section(ui, {{16, 40}, {184, 112}}, "Section");
    widgets::brand(ui, {{200, 8}, {312, 32}}, "Rivirav");
    widgets::arc(p, theme::color(theme::Role::accent), {240, 80}, 24, 0.5f, 4.5f);
    widgets::arc(p, theme::color(theme::Role::text), {288, 80}, 16, -1.0f, 2.0f);
    float y = 128;
    for (float size : {9.0f, 12.0f, 16.0f, 20.0f}) {
        p.text({12, y}, gui::Align2::left_top(), "Kelvane 0123 Ag", gui::FontId::proportional(size),
               theme::color(theme::Role::text));
        y += 26;
    }
    // The circle spans 116 to 172 vertically, so the clip rectangle, 128 to 160, cuts 12 points
    // off its top and its bottom.
    p.with_clip_rect({{200, 128}, {260, 160}})
        .circle_filled({232, 144}, 28, theme::color(theme::Role::accent));
    // The picture coordinates span 3 repeats over 48 points, so each of the 4 × 4 picture's pixels
    // covers 4 points; the start at -0.5 shifts it by half a picture.
    p.image(picture, {{264, 128}, {312, 176}}, {{-0.5f, 0}, {2.5f, 3}}, {255, 255, 255, 255});
    static bool checked = true;
    ui.checkbox({{200, 184}, {312, 204}}, gui::Id("check"), checked, "Check");
    ui.combo({{200, 208}, {312, 228}}, gui::Id("combo"), "Choice",
             [](gui::Ui& u) { u.label("one"); });
    // A scroll bar 16 points wide keeps its edge on whole pixels.
    ImGui::PushStyleVar(ImGuiStyleVar_ScrollbarSize, 16.0f);
    ui.scroll_area({{120, 200}, {192, 236}}, gui::Id("scroll"), 200, [](gui::Ui& u) {
        for (int i = 0; i < 6; ++i)
            u.label("row " + std::to_string(i));
    });
    ImGui::PopStyleVar();
    // The library's slider: its grab lies 2 points inside an invisible frame,
    // so the frame starts 2 points before a multiple of 4 and is 20 points high.
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0, 0));
    // With no window padding the frame starts at (118, 126), so at value 0 the grab covers 120 to
    // 132 across and 128 to 144 down.
    ImGui::PushStyleVar(ImGuiStyleVar_GrabMinSize, 12.0f);
    // ImGui makes a frame as high as the font plus twice this padding: a font of 14 points gets 3
    // above and below, 20 in all.
    ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, ImVec2(4, (20 - ImGui::GetFontSize()) / 2));
    ImGui::PushStyleColor(ImGuiCol_FrameBg, IM_COL32(0, 0, 0, 0));
    ImGui::PushStyleColor(ImGuiCol_WindowBg, IM_COL32(0, 0, 0, 0));
    ImGui::SetNextWindowPos(ImVec2(118, 126));
    ImGui::SetNextWindowSize(ImVec2(76, 24));
    ImGui::Begin("slider", nullptr,
                 ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoSavedSettings);
    static float value = 0;
    ImGui::SetNextItemWidth(72);
    ImGui::SliderFloat("##v", &value, 0, 1, "");
    ImGui::End();
    // The counts must match the two colours and three style variables pushed above, or the rest
    // would leak into later drawing.
    ImGui::PopStyleColor(2);
    ImGui::PopStyleVar(3);
}

} // namespace kelvane_ui::testing
