#pragma once

// The desktop's file and folder choosers ("zenity", else "kdialog"). The calls
// block until the dialog closes, so they only run as background jobs.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace kelplugin::dialogs {

struct Filter {
    std::string name;
    std::vector<std::string> extensions; // without the dot
};

// None when the user cancels or no dialog can be shown.
std::optional<std::filesystem::path> pick_folder(const std::string& title,
                                                 const std::optional<std::filesystem::path>& start);
std::optional<std::filesystem::path> pick_file(const std::string& title,
                                               const std::vector<Filter>& filters,
                                               const std::optional<std::filesystem::path>& start);
// A file to save to, suggesting the name in the start folder.
std::optional<std::filesystem::path> pick_save(const std::string& title,
                                               const std::string& suggested,
                                               const std::optional<std::filesystem::path>& start,
                                               const std::vector<Filter>& filters = {});

// An error message with one OK button; waits until it is closed. Does
// nothing when no dialog program can be started.
void show_error(const std::string& title, const std::string& text);

// The background jobs of the patch browser and the settings card.
// "Load a patch": a ".pch2" or ".json" file.
std::optional<std::filesystem::path>
load_patch_job(const std::optional<std::filesystem::path>& patch_folder);
// "Choose a folder of patches".
std::optional<std::filesystem::path>
patch_folder_job(const std::optional<std::filesystem::path>& patch_folder);
// A modules or samples folder; the start folder counts only when it exists.
std::optional<std::filesystem::path> folder_job(const std::string& title,
                                                const std::optional<std::filesystem::path>& start);

} // namespace kelplugin::dialogs
