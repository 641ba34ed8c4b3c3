/*
 * Handles files dragged onto the window: a hint while they hover, a load or an error message once
 * they are dropped. Both steps use is_patch_file on the files in order and take the first that
 * passes, so the name in the hint follows the same rule as the load.
 */
#include "frame/steps.hpp"

#include "kelplugin/patch_files.hpp"
#include "kelplugin/text.hpp"
#include "kelvane_ui/theme/active.hpp"

namespace kelplugin::editor::steps {

namespace fs = std::filesystem;
using kelvane_ui::theme::Role;

void dropped_files(gui::Context& ctx, KelParams& params, Shared& shared, host::Gestures& gestures,
                   Window& window) {
    const auto& dropped = ctx.input().dropped_files;
    if (dropped.empty())
        return;
    // One drop loads at most one patch. Other files are ignored, and if the load fails its message
    // is kept without trying the next file.
    for (const std::string& file : dropped) {
        if (is_patch_file(file)) {
            window.status = outcome(load_patch(params, shared, gestures, file));
            return;
        }
    }
    // Reached only when no file passed. The message names the first one, and the list is known not
    // to be empty here.
    window.status =
        Message{"Couldn't load " + text::lossy_utf8(fs::path(dropped.front()).filename().string()) +
                    ": patches are .pch2 or .json files",
                true};
}

void hovered_files(gui::Context& ctx, gui::Rect content) {
    const auto& hovered = ctx.input().hovered_files;
    if (hovered.empty())
        return;
    std::string text = "Not a patch: patches are .pch2 or .json files";
    Role role = Role::error;
    for (const std::string& file : hovered) {
        if (is_patch_file(file)) {
            text = "Let go to load " + stem_of(file);
            role = Role::accent;
            break;
        }
    }
    const gui::Painter p = ctx.layer_painter(gui::Layer::foreground);
    kelvane_ui::Color32 fill = kelvane_ui::theme::color(Role::window);
    // Scaling all four channels, alpha included, leaves the view showing through the fill; a
    // channel of 255 becomes 204.
    for (std::uint8_t* c : {&fill.r, &fill.g, &fill.b, &fill.a})
        *c = static_cast<std::uint8_t>(*c * 0.8f);
    p.rect_filled(content, 0, fill);
    const kelvane_ui::Color32 colour = kelvane_ui::theme::color(role);
    p.rect_stroke(content.shrink(6), 8, {2, colour});
    p.text(content.center(), gui::Align2::center_center(), text, gui::FontId::proportional(18),
           colour);
}

} // namespace kelplugin::editor::steps
