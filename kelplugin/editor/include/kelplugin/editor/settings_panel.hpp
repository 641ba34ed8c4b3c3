#pragma once

// The Settings card's state and its rows: the modules and samples folders and
// the look chooser.

#include "kelplugin/settings.hpp"
#include "kelvane_ui/gui/context.hpp"
#include "kelvane_ui/pending_task.hpp"

#include <filesystem>
#include <optional>

namespace kelplugin::editor::settings_panel {

struct Folder {
    // The data folder joined with "modules" (0) or "samples" (1).
    static std::optional<std::filesystem::path> default_dir(int which);
};

struct SettingsPanel {
    bool open = false;
    kelvane_ui::background::PendingTask<std::optional<std::filesystem::path>> task;
    int which = 0; // the folder the running dialog chooses: 0 modules, 1 samples

    // The folder row at y between x0 and x1.
    void folder(kelvane_ui::gui::Ui& ui, settings::Settings& settings, int which, float x0,
                float x1, float y);
    // The look chooser.
    void theme(kelvane_ui::gui::Ui& ui, settings::Settings& settings, float x0, float x1, float y);
};

} // namespace kelplugin::editor::settings_panel
