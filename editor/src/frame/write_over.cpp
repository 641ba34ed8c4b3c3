#include "frame/steps.hpp"

#include "kelplugin/files.hpp"
#include "kelplugin/log.hpp"
#include "kelplugin/text.hpp"

namespace kelplugin::editor::steps {

namespace fs = std::filesystem;

bool write_over(const fs::path& path, const std::string& text, std::string& error) {
    // A patch saved over a link goes to the file the link names; the file
    // written keeps the permissions of the one it replaces.
    std::error_code ec;
    fs::path real = path;
    bool resolved = true;
    if (fs::exists(fs::symlink_status(path, ec))) {
        fs::path target = fs::canonical(path, ec);
        resolved = !ec;
        if (resolved)
            real = std::move(target);
        else
            error = ec.message();
    }
    if (resolved && write_text(real, text, &error))
        return true;
    log_line("Warning: Couldn't save the patch to " + text::lossy_utf8(real.native()) + ": " +
             error);
    return false;
}

} // namespace kelplugin::editor::steps
