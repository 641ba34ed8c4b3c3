#pragma once

// The user's folders and the folder choices of the settings file, as the
// plug-in core reads them when it sets up modules.

#include <filesystem>
#include <optional>

namespace kelplugin::settings {

// KELVANE_DATA_DIR unchanged when set; else the user data folder joined with
// "Kelvane" and "Kelvane Rivirav"; none without a user data folder.
std::optional<std::filesystem::path> data_dir();
// KELVANE_DATA_DIR unchanged when set; else the user data folder joined with "Kelvane".
std::optional<std::filesystem::path> kelvane_dir();
// The chosen modules folder, else the data folder's "modules".
std::optional<std::filesystem::path> modules_dir();

struct FolderChoices {
    std::optional<std::filesystem::path> modules_dir;
    bool unsigned_modules = false;
    std::optional<std::filesystem::path> samples_dir;
    bool operator==(const FolderChoices&) const = default;
};

// The folder choices of a settings file, read again only when the file's
// modification time or size changed. A missing file gives no choices; an
// invalid one logs a warning and gives no choices.
FolderChoices chosen_in(const std::filesystem::path& settings_file);

} // namespace kelplugin::settings
