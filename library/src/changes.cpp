#include "kelplugin/library/changes.hpp"

#include "kelplugin/files.hpp"
#include "kelplugin/log.hpp"
#include "moves.hpp"

#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace kelplugin::library {

namespace {

bool there(const fs::path& path) {
    std::error_code ec;
    return fs::exists(fs::symlink_status(path, ec));
}

// The folders above the path that aren't there yet, the deepest first.
std::vector<fs::path> missing_folders(const fs::path& path) {
    std::vector<fs::path> out;
    for (fs::path p = path.parent_path(); !p.empty() && p != p.parent_path(); p = p.parent_path()) {
        if (there(p))
            break;
        out.push_back(p);
    }
    return out;
}

void warn(const fs::path& path) {
    log_line("Warning: Couldn't take back the change to " + shown(path) + ": " +
             std::strerror(errno));
}

} // namespace

Changes::~Changes() {
    undo();
}

std::optional<Changes::Step> Changes::before_write(const fs::path& path) {
    Step step{Step::Kind::wrote, path, {}, std::nullopt};
    if (!there(path))
        return step;
    step.prior = read_file(path);
    if (!step.prior)
        return std::nullopt; // there, but nothing to put back
    return step;
}

void Changes::folders_made(const std::vector<fs::path>& missing) {
    for (auto it = missing.rbegin(); it != missing.rend(); ++it)
        steps_.push_back({Step::Kind::made_folder, *it, {}, std::nullopt});
}

Done Changes::write(const fs::path& path, std::string_view bytes) {
    const auto missing = missing_folders(path);
    auto step = before_write(path);
    auto done = write_file(path, bytes);
    folders_made(missing);
    if (done && step)
        steps_.push_back(std::move(*step));
    return done;
}

Result<bool> Changes::write_new(const fs::path& path, std::string_view bytes) {
    const auto missing = missing_folders(path);
    auto done = library::write_new(path, bytes);
    folders_made(missing);
    if (done && *done)
        steps_.push_back({Step::Kind::wrote, path, {}, std::nullopt});
    return done;
}

Result<fs::path> Changes::keep_mine(const fs::path& path) {
    auto kept = library::keep_mine(path);
    if (kept)
        steps_.push_back({Step::Kind::moved, *kept, path, std::nullopt});
    return kept;
}

void Changes::remove(const fs::path& path) {
    auto step = before_write(path);
    if (!step || !step->prior)
        return; // nothing there, or nothing that could be put back
    if (::unlink(path.c_str()) == 0)
        steps_.push_back(std::move(*step));
}

Done Changes::write_index(std::span<const Installed> items, const fs::path& file) {
    if (auto kept = Index::set_aside(file))
        steps_.push_back({Step::Kind::moved, *kept, file, std::nullopt});
    const auto missing = missing_folders(file);
    auto done = Index::write(items, file);
    folders_made(missing);
    return done;
}

void Changes::undo() {
    for (auto it = steps_.rbegin(); it != steps_.rend(); ++it) {
        const Step& s = *it;
        switch (s.kind) {
        case Step::Kind::wrote:
            if (s.prior) {
                std::string why;
                if (!write_text(s.path, *s.prior, &why))
                    log_line("Warning: Couldn't take back the change to " + shown(s.path) + ": " +
                             why);
            } else if (::unlink(s.path.c_str()) != 0 && errno != ENOENT) {
                warn(s.path);
            }
            break;
        case Step::Kind::moved:
            if (move_new(s.path, s.from) <= 0)
                warn(s.from);
            break;
        case Step::Kind::made_folder:
            ::rmdir(s.path.c_str()); // only while empty: what else is there stays
            break;
        }
    }
    steps_.clear();
}

} // namespace kelplugin::library
