#pragma once

// The Settings card's body: the modules and samples folder rows and the look
// chooser, and the samples submenu's body of the patch canvas.

#include "kelplugin/editor/audio_panel.hpp"
#include "kelplugin/dialogs.hpp"
#include "kelplugin/settings.hpp"
#include "kelplugin/themes.hpp"
#include "kelvane_ui/gui/context.hpp"
#include "kelvane_ui/pending_task.hpp"

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace kelplugin::editor::settings_panel {

enum class Folder : int { Modules = 0, Samples = 1 };

// The data folder joined with "modules" or "samples"; none without a data folder.
std::optional<std::filesystem::path> default_dir(Folder folder);

// The offer's file name, empty for a built-in look.
std::string file_of(const themes::Offer& offer);

// A path text shortened from the front: "…" and the longest end that fits.
std::string shorten_front(kelvane_ui::gui::Ui& ui, std::string_view text,
                          kelvane_ui::gui::FontId font, float width);

// The look chooser's description of an offer (without a status).
std::string description(const themes::Offer& offer, bool& is_warning);

// The name of a copy of `name` that neither `taken` (any ASCII case) nor a
// file in `folder` uses: "{} copy", then "{} copy 2", "{} copy 3" …
std::string copy_name(std::string_view name, const std::vector<std::string>& taken,
                      const std::filesystem::path& folder);

// Writes a copy of the current look into the themes folder and chooses it:
// the message and whether it reports a failure.
std::pair<std::string, bool> save_copy(settings::Settings& settings);

// Takes the answer of a folder dialog: the default folder itself unsets the
// setting, any other folder becomes it; then the settings are saved.
void take_folder(settings::Settings& settings, Folder which,
                 const std::optional<std::filesystem::path>& chosen);

// The settings' stepper inside `rect`: "‹" and "›" buttons (ids (id, "back")
// and (id, "next")) around a box with the text; -1 or +1 when one was clicked.
std::optional<int> selector(kelvane_ui::gui::Ui& ui, kelvane_ui::gui::Rect rect,
                            std::string_view text, std::string_view id);

struct SettingsPanel {
    kelvane_ui::background::PendingTask<dialogs::Picked> folder_task;
    // The folder dialog closes when the card goes.
    dialogs::Owned dialog_owner;
    std::optional<std::pair<std::vector<themes::Offer>, std::vector<std::string>>> offers;
    std::optional<std::string> status;
    bool status_is_error = false;
    bool open = false;
    Folder choosing = Folder::Modules;
    // The standalone program's audio and MIDI column.
    audio::AudioPanel audio;

    // Opens the card (relisting the looks and clearing the message; in the
    // standalone program also scanning the devices) or closes it.
    void toggle(bool standalone);
    // One folder row from (x, y) to R.
    void folder(kelvane_ui::gui::Ui& ui, settings::Settings& settings, Folder which, float x,
                float R, float y);
    // The look chooser from (x, y) to R.
    void theme(kelvane_ui::gui::Ui& ui, settings::Settings& settings, float x, float R, float y);
    // The folder dialog's answer, when it came: taken once per frame.
    void poll(settings::Settings& settings);
};

// The body of the canvas's "Your samples" submenu: its list (drawn by `rows`)
// or a hint naming the samples folder, and a button that opens the folder.
void samples_menu(kelvane_ui::gui::Ui& menu, const std::vector<std::string>& samples,
                  const std::function<void(kelvane_ui::gui::Ui&)>& rows);

} // namespace kelplugin::editor::settings_panel
