#include "frame/steps.hpp"

#include "kelplugin/files.hpp"

#include <sys/stat.h>

namespace kelplugin::editor::steps {

namespace fs = std::filesystem;

bool write_over(const fs::path& path, const std::string& text, std::string& error) {
    std::error_code ec;
    fs::path real = path;
    mode_t mode = 0666;
    if (fs::exists(fs::symlink_status(path, ec))) {
        real = fs::canonical(path, ec);
        if (ec) {
            error = ec.message();
            return false;
        }
        struct stat st {};
        if (::stat(real.c_str(), &st) == 0)
            mode = st.st_mode & 07777;
    }
    if (!write_text(real, text, &error, mode))
        return false;
    if (mode != 0666)
        ::chmod(real.c_str(), mode); // the umask narrowed the new file's mode
    return true;
}

} // namespace kelplugin::editor::steps
