// The sample players' chooser: the entries of the samples folder, and a way to
// open that folder.

#include "tables.hpp"

#include "kelvane_ui/theme/active.hpp"

namespace kelplugin::editor::canvas {

namespace theme = kelvane_ui::theme;

// Lists the choices as menu items and turns a pick into a SetFile action for this module. The
// folder may be unknown: the hint then uses general words, and the item that shows the folder is
// left out.
void sample_chooser(gui::Ui& ui, const rovivev::patch::ModuleInst& module,
                    std::span<const samples::Entry> entries, std::vector<patch::Action>& actions,
                    const ShowFolder& show) {
    const kelvane_ui::Color32 muted = theme::color(theme::Role::muted);
    const auto folder = samples::folder();
    if (entries.empty()) {
        ui.label("Your samples: WAV files, and folders of them, in\n" +
                     (folder ? folder->string() : std::string("the samples folder")),
                 muted, 7.5f);
    } else {
        ui.label("Your samples", muted, 7.5f);
        // Choices and entries are read with the same index below, so this list has to keep the
        // order and length of `entries`; otherwise a pick would set another file than the one
        // labelled.
        const std::vector<Choice> choices = sample_choices(entries, module.file);
        bool picked = false;
        ui.menu_scroll(gui::Id("banks-list").with(module.id), 320.0f, [&](gui::Ui& list) {
            for (std::size_t i = 0; i < choices.size(); ++i)
                if (list.menu_item(entry_label(choices[i], i), false, choices[i].enabled)) {
                    actions.push_back(patch::Action::SetFile{module.id, entries[i].name});
                    picked = true;
                }
        });
        // Entries inside the scroll area don't close the pop-up themselves.
        if (picked)
            ui.close_menu();
    }
    if (!folder)
        return;
    ui.separator();
    // The item is drawn even when `show` is empty; a click then does nothing.
    if (ui.menu_item("Show the samples folder") && show)
        show(*folder);
}

} // namespace kelplugin::editor::canvas
