/*
 * Draws the folder rows and the theme choice of the settings panel. A folder index of 0 means the
 * modules and any other value the samples, and both rows share one dialog task. A theme choice is
 * applied at once and then written to the settings.
 */
#include "kelplugin/editor/settings_panel.hpp"

#include "kelplugin/dialogs.hpp"
#include "kelplugin/opener.hpp"
#include "kelplugin/themes.hpp"
#include "kelvane_ui/theme/active.hpp"
#include "kelvane_ui/widgets/widgets.hpp"

namespace kelplugin::editor::settings_panel {

namespace gui = kelvane_ui::gui;
namespace widgets = kelvane_ui::widgets;

std::optional<std::filesystem::path> Folder::default_dir(int which) {
    auto data = settings::data_dir();
    // Without a data directory there is no default, and the row then reads "No folder".
    if (!data)
        return std::nullopt;
    return *data / (which == 0 ? "modules" : "samples");
}

void SettingsPanel::folder(gui::Ui& ui, settings::Settings& settings, int which_folder, float x0,
                           float x1, float y) {
    const auto& chosen = which_folder == 0 ? settings.modules_dir : settings.samples_dir;
    // The user's own folder wins over the default. The same value is printed, handed to the dialog
    // and opened by "Show folder", which does nothing when it is empty.
    const auto shown = chosen ? chosen : Folder::default_dir(which_folder);
    ui.painter().text({x0, y + 14}, gui::Align2::left_center(),
                      shown ? shown->string() : std::string("No folder"),
                      gui::FontId::proportional(11),
                      kelvane_ui::theme::color(kelvane_ui::theme::Role::value));
    const std::string id = which_folder == 0 ? "modules" : "samples";
    const gui::Rect choose{{x1 - 200, y + 32}, {x1 - 104, y + 60}};
    if (widgets::button(ui, choose, "Choose…", widgets::ButtonKind::Plain, false, id + "-choose")
            .clicked &&
        !task.pending()) {
        // Remembers which row the shared task belongs to. The pending check above keeps a click in
        // the other row from changing it while a dialog is still open.
        which = which_folder;
        const std::string title = which_folder == 0 ? "Choose the folder for your modules"
                                                    : "Choose the folder of your samples";
        // Title and path are captured by copy, so the job does not depend on the locals of this
        // call.
        task.start([title, shown] { return dialogs::folder_job(title, shown); });
    }
    const gui::Rect show{{x1 - 96, y + 32}, {x1, y + 60}};
    if (widgets::button(ui, show, "Show folder", widgets::ButtonKind::Plain, false, id + "-show")
            .clicked &&
        shown)
        settings::show_folder(*shown);
}

void SettingsPanel::theme(gui::Ui& ui, settings::Settings& settings, float x0, float x1, float y) {
    // A copy of the name, so choosing another theme inside the loop does not change what the
    // remaining entries are compared with.
    const std::string current = kelvane_ui::theme::current().name;
    ui.combo({{x0, y}, {x1, y + 28}}, gui::Id("settings-theme"), current, [&](gui::Ui& list) {
        for (const auto& offer : themes::list().offers) {
            if (list.menu_item(offer.theme.name, offer.theme.name == current)) {
                themes::choose(offer);
                settings.theme = offer.theme.name;
                (void)settings.save();
            }
        }
    });
}

} // namespace kelplugin::editor::settings_panel
