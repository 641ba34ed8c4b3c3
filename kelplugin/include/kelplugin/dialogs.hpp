#pragma once

// The desktop's file and folder choosers ("zenity", else "kdialog"). The calls
// block until the dialog closes, so they only run as background jobs.

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace kelplugin::dialogs {

struct Filter {
    std::string name;
    std::vector<std::string> extensions; // without the dot
};

// A chooser's answer: the path chosen, none when the user cancelled. `shown`
// is false when neither zenity nor kdialog could be started: nothing was
// asked, and the user is told `no_dialog_notice` instead of a silent cancel.
struct Picked {
    std::optional<std::filesystem::path> path;
    bool shown = true;
    bool operator==(const Picked&) const = default;
};

inline constexpr const char* no_dialog_notice =
    "No file dialog could open: install zenity (or kdialog) to save, load and choose folders.";

Picked pick_folder(const std::string& title, const std::optional<std::filesystem::path>& start);
Picked pick_file(const std::string& title, const std::vector<Filter>& filters,
                 const std::optional<std::filesystem::path>& start);
// A file to save to, suggesting the name in the start folder.
Picked pick_save(const std::string& title, const std::string& suggested,
                 const std::optional<std::filesystem::path>& start,
                 const std::vector<Filter>& filters = {});

// An error message with one OK button; waits until it is closed, or until
// `stop` (asked every few milliseconds) says to end it. Does nothing when no
// dialog program can be started.
void show_error(const std::string& title, const std::string& text,
                const std::function<bool()>& stop = {});

// The background jobs of the patch browser and the settings card.
// "Load a patch": a ".pch2" or ".json" file.
Picked load_patch_job(const std::optional<std::filesystem::path>& patch_folder);
// "Choose a folder of patches".
Picked patch_folder_job(const std::optional<std::filesystem::path>& patch_folder);
// A modules or samples folder; the start folder counts only when it exists.
Picked folder_job(const std::string& title, const std::optional<std::filesystem::path>& start);

} // namespace kelplugin::dialogs
