#pragma once

// Handing web pages and folders to the system opener, "xdg-open". Both return
// as soon as the opener started; a detached thread reaps it.

#include <filesystem>
#include <string>

namespace kelplugin {

namespace about {
// Logs "Couldn't open ..." as a warning when the opener cannot start.
void open_url(const std::string& address);
} // namespace about

namespace settings {
// Creates the folder first; every failure is silent.
void show_folder(const std::filesystem::path& folder);
} // namespace settings

} // namespace kelplugin
