#pragma once

// The patch browser: the user's patch folder with its background walk, and the
// file-dialog jobs that load, choose a folder or save.

#include "kelplugin/settings.hpp"
#include "kelvane_ui/gui/context.hpp"
#include "kelvane_ui/pending_task.hpp"
#include "rovivev/patch/patch.hpp"

#include <filesystem>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace kelplugin::editor::browser {

struct Entry {
    std::filesystem::path path;
    std::string name;
};

// What a dialog job ended with.
namespace dialog {
struct Opened {
    std::optional<std::filesystem::path> path;
};
struct Folder {
    std::optional<std::filesystem::path> path;
};
struct Saved {
    std::filesystem::path path;
    std::string text;
};
struct SaveFailed {
    std::string message;
};
struct Cancelled {};
} // namespace dialog
using Dialog = std::variant<dialog::Opened, dialog::Folder, dialog::Saved, dialog::SaveFailed,
                            dialog::Cancelled>;

// The walk's answer: the folder and the patch files found (none: not listed).
struct Walk {
    std::filesystem::path folder;
    std::optional<std::vector<Entry>> entries;
};

struct Browser {
    std::optional<std::filesystem::path> folder;
    std::vector<Entry> entries;
    bool listed = false;
    settings::PatchBank source = settings::PatchBank::factory;
    bool open = false;
    float top = 0; // where the browser card begins
    kelvane_ui::background::PendingTask<Walk> walk;
    kelvane_ui::background::PendingTask<Dialog> dialog;

    // Walks the folder on a background job; without a folder the list empties.
    void rescan();
    // The "Load a patch" dialog, unless a dialog job runs.
    void pick_file();
    // The card's contents in the overlay rectangle.
    void show(kelvane_ui::gui::Ui& ui, kelvane_ui::gui::Rect rect);
    // Whether the browser's folder holds the path.
    bool holds(const std::filesystem::path& path) const;

    // Asks for a file (suggested name, start folder), writes the patch's JSON.
    static Dialog save_file(const std::string& suggested, const rovivev::patch::Patch& patch,
                            const std::optional<std::filesystem::path>& start);
};

} // namespace kelplugin::editor::browser
