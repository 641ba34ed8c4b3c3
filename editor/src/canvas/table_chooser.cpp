// The wavetable module's chooser: the nine built-in tables, then the user's
// table files.

#include "tables.hpp"

#include "kelvane_ui/theme/active.hpp"
#include "rovivev/modules/kel/wavetables.hpp"

namespace kelplugin::editor::canvas {

namespace theme = kelvane_ui::theme;
namespace wavetables = rovivev::modules::kel::wavetables;

// The patch is only read here. Picks are queued in turns and actions, so the entry marked as
// current stays the same until the caller has applied them.
void table_chooser(gui::Ui& ui, const rovivev::patch::ModuleInst& module,
                   const rovivev::patch::Patch& patch, std::uint64_t variation,
                   std::span<const std::string> user_tables, std::vector<patch::KnobTurn>& turns,
                   std::vector<patch::Action>& actions) {
    const int current = current_table(patch, variation, module.id);
    const std::vector<Choice> built_in = built_in_choices(current);
    for (std::size_t i = 0; i < built_in.size(); ++i)
        if (ui.menu_item(entry_label(built_in[i], i), false, built_in[i].enabled))
            turns.push_back({table_knob, module.id, static_cast<float>(i)});
    ui.separator();

    const kelvane_ui::Color32 muted = theme::color(theme::Role::muted);
    // The heading and the scroll list below are for at least one file; without any, the chooser
    // ends with a hint where to put them.
    if (user_tables.empty()) {
        const auto folder = wavetables::folder();
        ui.label("Your wavetables: .wav files in\n" +
                     (folder ? folder->string() : std::string("the modules folder")),
                 muted, 7.5f);
        return;
    }
    ui.label("Your tables", muted, 7.5f);
    // Built from user_tables in the same order, so own[i] and user_tables[i] are the same file.
    const std::vector<Choice> own = user_table_choices(user_tables, current, module.file);
    bool picked = false;
    ui.menu_scroll(gui::Id("tables-list").with(module.id), 320.0f, [&](gui::Ui& list) {
        for (std::size_t i = 0; i < own.size(); ++i)
            if (list.menu_item(entry_label(own[i], i), false, own[i].enabled)) {
                // The action takes the name from user_tables, as the label has lost its ".wav" and
                // has spaces around its slashes.
                actions.push_back(patch::Action::TableFile{module.id, variation, user_tables[i]});
                picked = true;
            }
    });
    // Entries inside the scroll area don't close the pop-up themselves.
    if (picked)
        ui.close_menu();
}

} // namespace kelplugin::editor::canvas
