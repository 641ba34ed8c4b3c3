/*
 * Draws the title bar, the titled sections of the play view and the row about updates. The title
 * bar's buttons change the window's state directly: they toggle the browser and the patch view,
 * and open the save, settings and about panels. The updates row reads the shared update state anew
 * on each call, so a finished check shows up at the next repaint.
 */
#include "kelplugin/editor/title_bar.hpp"

#include "kelplugin/editor/window.hpp"
#include "kelplugin/updates.hpp"
#include "kelvane_ui/theme/active.hpp"
#include "kelvane_ui/widgets/widgets.hpp"

namespace kelplugin::editor {

namespace gui = kelvane_ui::gui;
namespace widgets = kelvane_ui::widgets;
using kelvane_ui::theme::Role;

void title_bar(gui::Ui& ui, gui::Rect rect, KelParams&, Shared&, host::Gestures&, Window& window,
               const PatchInfo& info) {
    const gui::Painter p = ui.painter();
    p.rect_filled(rect, 6, kelvane_ui::theme::color(Role::panel));
    p.text({rect.left() + 12, rect.center().y}, gui::Align2::left_center(), info.name,
           gui::FontId::proportional(14), kelvane_ui::theme::color(Role::text));
    struct Item {
        const char* label;
        const char* id;
    };
    const Item items[] = {{"Patches", "browser"},
                          {"Save", "save"},
                          {"View", "view"},
                          {"Settings", "settings"},
                          {"About", "about"}};
    float x = rect.right() - 8;
    // The bar is filled from its right end, so the items are walked backwards to read in array
    // order from left to right. Each button is 80 wide with a gap of 8: with the right edge at
    // 1200, "About" spans 1112 to 1192 and "Settings" 1024 to 1104.
    for (auto it = std::rbegin(items); it != std::rend(items); ++it) {
        const gui::Rect r{{x - 80, rect.top() + 7}, {x, rect.bottom() - 7}};
        // Moved before the click test, because the continue below would otherwise leave the next
        // button on the same spot.
        x -= 88;
        if (!widgets::button(ui, r, it->label, widgets::ButtonKind::Bar, false, it->id).clicked)
            continue;
        // As a string_view the comparisons below look at the characters, not at the pointers.
        const std::string_view id = it->id;
        if (id == "browser")
            window.browser.toggle(window.settings);
        else if (id == "save")
            open_save(window);
        else if (id == "view")
            window.show_patch = !window.show_patch;
        else if (id == "settings")
            window.settings_panel.open = true;
        else
            window.about_open = true;
    }
}

void play_view(gui::Ui& ui, const std::array<gui::Rect, 4>& rects, KelParams&, Shared&,
               host::Gestures&, Window&, const PatchInfo&, double) {
    // One title per rectangle, matched by index; the array of four rectangles sets the bound.
    const char* titles[] = {"Macros", "Variations", "Engine", "Voices"};
    for (std::size_t i = 0; i < rects.size(); ++i)
        widgets::section(ui, rects[i], titles[i]);
}

void updates_row(gui::Ui& ui, gui::Rect inner, settings::Settings&, float y) {
    auto updates = updates::Updates::global();
    // Taken once, so the text and the test at the button work from the same state.
    const updates::Check check = updates->state();
    std::string text = "Not checked yet";
    if (check.kind == updates::Check::Kind::checking)
        text = "Checking…";
    else if (check.kind == updates::Check::Kind::failed)
        text = check.message;
    else if (check.kind == updates::Check::Kind::checked)
        text = updates->newer() ? "Version " + updates->newer()->version + " is out"
                                : "This is the newest version";
    const gui::Painter p = ui.painter();
    p.text({inner.left(), y + 10}, gui::Align2::left_center(), "Updates",
           gui::FontId::proportional(11), kelvane_ui::theme::color(Role::muted));
    p.text({inner.left() + 80, y + 10}, gui::Align2::left_center(), text,
           gui::FontId::proportional(11), kelvane_ui::theme::color(Role::value));
    const gui::Rect check_now{{inner.right() - 96, y}, {inner.right(), y + 24}};
    // The button is drawn during a check too, but a click then starts no second one.
    if (widgets::button(ui, check_now, "Check now", widgets::ButtonKind::Plain, false,
                        "about-check")
            .clicked &&
        check.kind != updates::Check::Kind::checking) {
        // The callback holds the repaint signal and no reference to ui, which belongs to the
        // current frame.
        updates->check(false, [signal = ui.ctx().repaint_signal()] { signal->request(); });
    }
}

} // namespace kelplugin::editor
