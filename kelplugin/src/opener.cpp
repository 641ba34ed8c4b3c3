/*
 * Opens web addresses and folders by starting xdg-open, and leaves the child's end to reap_later
 * instead of waiting for it here.
 */
#include "kelplugin/opener.hpp"

#include "kelplugin/log.hpp"
#include "spawn.hpp"

#include <cstring>

namespace kelplugin {

namespace about {
void open_url(const std::string& address) {
    Spawned s = spawn({"xdg-open", address});
    if (s.pid < 0) {
        log_line("Warning: Couldn't open " + address + ": " + std::strerror(s.error));
        return;
    }
    reap_later(s.pid);
}
} // namespace about

namespace settings {
void show_folder(const std::filesystem::path& folder) {
    std::error_code ec;
    // An error lands in ec instead of being thrown, and the folder is opened regardless.
    std::filesystem::create_directories(folder, ec);
    Spawned s = spawn({"xdg-open", folder.string()});
    if (s.pid >= 0)
        reap_later(s.pid);
}
} // namespace settings

} // namespace kelplugin
