/*
 * Draws the updates line: a text for the state of the version check, one button beside it and a
 * checkbox beneath. update_state_text turns a check result into words and a colour role, and
 * updates_row reads that state again on each call, so nothing drawn here is kept between calls.
 * The setting is stored in the negative, as no_update_check, and is flipped once on reading and
 * once on writing.
 */
#include "kelplugin/editor/title_bar.hpp"

#include "kelplugin/servers.hpp"
#include "kelplugin/updates.hpp"
#include "kelvane_ui/theme/active.hpp"
#include "kelvane_ui/widgets/widgets.hpp"

namespace kelplugin::editor {

namespace gui = kelvane_ui::gui;
namespace widgets = kelvane_ui::widgets;
namespace theme = kelvane_ui::theme;
using kelvane_ui::theme::Role;
using updates::Check;

// A known newer release wins over every check kind, so it stays on show even while a check runs or
// after one failed. check_off only alters the wording when nothing was checked yet; the result of
// a check started by hand reads the same with the automatic one off.
std::pair<std::string, Role> update_state_text(const Check& check,
                                               const std::optional<updates::Release>& newer,
                                               bool check_off) {
    const std::string host(servers::site);
    if (newer)
        return {"Version " + newer->version + " is out", Role::accent};
    switch (check.kind) {
    case Check::Kind::not_checked:
        return {check_off ? "The check is off" : "Not checked yet", Role::muted};
    case Check::Kind::checking:
        return {"Asking " + host + "…", Role::muted};
    case Check::Kind::checked:
        if (!check.release)
            return {"No version on " + host + " yet", Role::muted};
        return {"Up to date", Role::value};
    // Leaves the switch for the last return, which shows the message the check itself carries.
    case Check::Kind::failed:
        break;
    }
    return {check.message, Role::muted};
}

void updates_row(gui::Ui& ui, gui::Rect inner, settings::Settings& settings, float y) {
    const auto updates = updates::Updates::global();
    const float x = inner.left();
    const float right = inner.right();
    const Check check = updates->state();
    const std::optional<updates::Release> newer = updates->newer();
    const gui::Painter p = ui.painter();
    const gui::FontId font = gui::FontId::proportional(11);
    p.text({x, y}, gui::Align2::left_center(), "Updates", font, theme::color(Role::muted));
    const auto [text, role] = update_state_text(check, newer, settings.no_update_check);
    // The text starts at x + 80 and may be right - x - 184 wide, so it ends by right - 104, 8
    // short of the button. The returned rectangle is kept as the hover area for the release note
    // below.
    const gui::Rect shown =
        p.text({x + 80, y}, gui::Align2::left_center(),
               widgets::fit(ui, text, font, right - x - 184), font, theme::color(role));
    const gui::Rect button{{right - 96, y - 12}, {right, y + 12}};
    // Captures the repaint signal itself and not ui, which is only borrowed for this call.
    const auto repaint = [signal = ui.ctx().repaint_signal()] { signal->request(); };
    if (!newer) {
        const bool checking = check.kind == Check::Kind::checking;
        const gui::Response r = widgets::button(ui, button, "Check now", widgets::ButtonKind::Plain,
                                                checking, "about-check");
        r.on_hover_text("Ask " + std::string(servers::site) + " for the newest version now");
        // A click during a running check is ignored, so the button can't ask for a second one.
        if (r.clicked && !checking)
            updates->check(false, repaint);
    } else {
        const std::string where =
            "Download opens its page on " + std::string(servers::site) + ", with what's new.";
        const std::string hover =
            newer->published.empty() ? where : "Out since " + newer->published + ". " + where;
        ui.interact(shown, gui::Id("about-newer"), gui::Sense::hover()).on_hover_text(hover);
        const gui::Response r = widgets::button(ui, button, "Download", widgets::ButtonKind::Accent,
                                                false, "about-download");
        r.on_hover_text(hover);
        if (r.clicked)
            updates->download();
    }
    bool ticked = !settings.no_update_check;
    gui::Ui row = ui.child({{x + 80, y + 20}, {right, y + 40}});
    const gui::Response box =
        row.checkbox({{x + 80, y + 20}, {right, y + 40}}, gui::Id("about-auto-check"), ticked,
                     "Automatically look for updates", true, font, theme::color(Role::text));
    box.on_hover_text("When the window opens, at most once a day, Kelvane asks " +
                      std::string(servers::site) +
                      " for its newest version, sending its own version and platform, and your "
                      "sign-in while you are signed in.");
    // Runs only on a change, so the settings aren't written on every call. Ticking the box also
    // asks for a check, passing true where the button passes false.
    if (box.changed) {
        settings.no_update_check = !ticked;
        (void)settings.save();
        if (ticked)
            updates->check(true, repaint);
    }
}

} // namespace kelplugin::editor
