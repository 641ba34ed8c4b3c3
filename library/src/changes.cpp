/*
 * Makes a group of file changes that are either kept together or taken back together. Before a
 * file is written, moved or removed, record() adds the steps to steps_ and writes the whole list
 * to the journal file; only then is the disk touched. Old content stays under a second name in the
 * meantime. The caller ends with keep(), which forgets the steps and drops the journal; without it
 * the destructor calls undo(). Both act only while recorded_ is set, so the index must be written
 * before keep() is called.
 */
#include "kelplugin/library/changes.hpp"

#include "journal.hpp"
#include "kelplugin/files.hpp"
#include "moves.hpp"

#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace kelplugin::library {

namespace {

// Asks about the name itself, not what it points to: a symbolic link whose target is gone still
// counts as there.
bool there(const fs::path& path) {
    std::error_code ec;
    return fs::exists(fs::symlink_status(path, ec));
}

// The folders above the path that aren't there yet, the highest first.
std::vector<fs::path> missing_folders(const fs::path& path) {
    std::vector<fs::path> out;
    // Climbs from the parent until a folder exists. With only /a there, /a/b/c/file gives /a/b,
    // then /a/b/c: inserting at the front turns the climb into the order in which the folders are
    // made.
    for (fs::path p = path.parent_path(); !p.empty() && p != p.parent_path(); p = p.parent_path()) {
        if (there(p))
            break;
        out.insert(out.begin(), p);
    }
    return out;
}

// Recorded paths are absolute so that they don't depend on the working directory. When that can't
// be worked out, the path is used as given.
fs::path made_absolute(const fs::path& path) {
    std::error_code ec;
    fs::path out = fs::absolute(path, ec);
    return ec ? path : out;
}

void stepped() {
    if (after_each_step != nullptr)
        after_each_step();
}

std::string error_text(std::string_view what, int code) {
    return std::string(what) + ": " + std::strerror(code);
}

// The filesystem refuses hard links altogether (FAT and exFAT drives).
bool no_links_here(int code) {
    return code == EPERM || code == EOPNOTSUPP || code == ENOTSUP || code == ENOSYS;
}

// A second name for the file at `path` that keeps its content when `path` is
// replaced: a hard link, or a copy where there are none. The error, or none.
std::optional<std::string> second_name(const fs::path& path, const fs::path& other) {
    // A hard link shares the content, and a later rename onto `path` changes only what that name
    // refers to, so `other` still leads to the old bytes.
    if (::link(path.c_str(), other.c_str()) == 0)
        return std::nullopt;
    const int code = errno;
    if (!no_links_here(code))
        return error_text("cannot keep the file", code);
    std::string why;
    const auto bytes = read_file(path, &why);
    if (!bytes)
        return "cannot keep the file: " + why;
    return write_temporary_at(
        other, path,
        std::span(reinterpret_cast<const std::uint8_t*>(bytes->data()), bytes->size()));
}

} // namespace

// The journal's place is derived from index_, so index_ must be declared before journal_ in the
// class.
Changes::Changes(const fs::path& index_file)
    : index_(made_absolute(index_file)), journal_(journal_of(index_)) {}

// A caller that returns early on an error needs no cleanup of its own. After keep() this does
// nothing.
Changes::~Changes() {
    undo();
}

// Called before the steps are carried out. The journal is rewritten with the full list, not
// appended to, and an error means the caller must not go on with its change.
Done Changes::record(std::vector<Step> more) {
    const std::size_t before = steps_.size();
    steps_.insert(steps_.end(), std::make_move_iterator(more.begin()),
                  std::make_move_iterator(more.end()));
    const auto text = journal::text(steps_);
    std::string why;
    if (!recorded_) {
        // The index's folder, where the index lock's file lies as well.
        std::error_code ec;
        // An error here isn't looked at, because the write below then fails and reports it.
        fs::create_directories(journal_.parent_path(), ec);
    }
    if (text && write_text(journal_, *text, &why)) {
        journal::sync_folder(journal_.parent_path());
        recorded_ = true;
        stepped();
        return {};
    }
    // Back to the former length, so steps_ doesn't hold steps that were refused.
    steps_.resize(before);
    if (!text)
        return rovivev::fail(Error::unreadable());
    return rovivev::fail(failed_write(journal_, why));
}

// Puts the bytes under a temporary name beside the target and leaves the target alone; place()
// does the swap. Folders and temporary are recorded in one go, before the first of them is made.
Result<Changes::Staged> Changes::stage(const fs::path& path, std::string_view bytes) {
    const fs::path target = made_absolute(path);
    Staged staged{target, beside(target, "tmp"), sha256(bytes)};
    std::vector<Step> steps;
    for (fs::path& folder : missing_folders(target))
        steps.push_back({Step::Kind::made, std::move(folder), {}, {}});
    // Must be read here: the next line adds a step even when no folder is missing, and record()
    // then takes the vector's content.
    const bool folders = !steps.empty();
    steps.push_back({Step::Kind::staged, staged.temporary, {}, {}});
    if (auto recorded = record(std::move(steps)); !recorded)
        return rovivev::fail(recorded.error());
    if (folders) {
        std::error_code ec;
        fs::create_directories(target.parent_path(), ec);
        if (ec)
            return rovivev::fail(failed_write(target.parent_path(), ec));
        stepped();
    }
    if (auto why = write_temporary_at(
            staged.temporary, target,
            std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size())))
        return rovivev::fail(failed_write(target, *why));
    stepped();
    return staged;
}

Done Changes::place(const Staged& staged) {
    const fs::path& target = staged.path;
    std::error_code ec;
    const auto status = fs::symlink_status(target, ec);
    // What stands there (but a folder, which the rename refuses) keeps a
    // second name until the install is kept.
    const bool keep_old = fs::exists(status) && !fs::is_directory(status);
    const fs::path old = keep_old ? beside(target, "was") : fs::path();
    // The step names `old` before that file exists, so the record covers the second name from the
    // moment it is made. With nothing to keep, `old` is empty.
    if (auto recorded = record({{Step::Kind::wrote, target, old, staged.sha256}}); !recorded)
        return recorded;
    if (keep_old) {
        if (auto why = second_name(target, old))
            return rovivev::fail(failed_write(target, *why));
        stepped();
    }
    // The rename swaps the file in one go: the target's name leads to the old content or the new,
    // not to a part of it.
    if (::rename(staged.temporary.c_str(), target.c_str()) != 0)
        return rovivev::fail(failed_write(target, error_text("cannot replace the file", errno)));
    stepped();
    return {};
}

Done Changes::write(const fs::path& path, std::string_view bytes) {
    auto staged = stage(path, bytes);
    if (!staged)
        return rovivev::fail(staged.error());
    return place(*staged);
}

// Gives true when the file was written and false when the name was taken, whether that shows at
// the first look or only at the write itself.
Result<bool> Changes::write_new(const fs::path& path, std::string_view bytes) {
    const fs::path target = made_absolute(path);
    if (there(target))
        return false;
    std::vector<Step> steps;
    for (fs::path& folder : missing_folders(target))
        steps.push_back({Step::Kind::made, std::move(folder), {}, {}});
    steps.push_back({Step::Kind::wrote, target, {}, sha256(bytes)});
    if (auto recorded = record(std::move(steps)); !recorded)
        return rovivev::fail(recorded.error());
    auto written = library::write_new(target, bytes);
    if (written && !*written)
        steps_.pop_back(); // taken meanwhile: what is there isn't ours
    if (written && *written)
        stepped();
    return written;
}

// Answers as move_new does: 1 moved, 0 name taken, -1 failed with errno set. A taken name is found
// before recording, so trying several names in a row doesn't rewrite the journal for those.
int Changes::recorded_move(const fs::path& from, const fs::path& to) {
    if (there(to))
        return 0;
    if (!record({{Step::Kind::moved, made_absolute(from), made_absolute(to), {}}})) {
        // keep_mine turns errno into its message, so a failed record needs a code too.
        errno = EIO;
        return -1;
    }
    const int moved = move_new(from, to);
    // Saved at once, since the calls below may change errno before the caller reads it.
    const int code = errno;
    if (moved > 0)
        stepped();
    else
        steps_.pop_back(); // recorded, never taken: taking it back changes nothing
    errno = code;
    return moved;
}

Result<fs::path> Changes::keep_mine(const fs::path& path) {
    return library::keep_mine(
        made_absolute(path),
        [this](const fs::path& from, const fs::path& to) { return recorded_move(from, to); });
}

// Renames the file instead of deleting it, so it can still be put back. Nothing is reported: when
// the step can't be recorded or the rename fails, the file stays where it was.
void Changes::remove(const fs::path& path) {
    const fs::path target = made_absolute(path);
    if (!there(target))
        return;
    const fs::path old = beside(target, "was");
    if (!record({{Step::Kind::removed, target, old, {}}}))
        return;
    if (::rename(target.c_str(), old.c_str()) == 0)
        stepped();
    else
        steps_.pop_back();
}

Done Changes::write_index(std::span<const Installed> items, const fs::path& file) {
    // Whatever set_aside moves goes through recorded_move, so it is taken back along with the new
    // index if the install fails.
    Index::set_aside(
        file, [this](const fs::path& from, const fs::path& to) { return recorded_move(from, to); });
    const auto text = Index::text(items);
    if (!text)
        return rovivev::fail(Error::unreadable());
    return write(file, *text);
}

void Changes::keep() {
    if (!recorded_)
        return;
    // The index is the last file written: once its new name lasts, the
    // record may go.
    journal::sync_folder(index_.parent_path());
    journal::forget(steps_);
    steps_.clear();
    drop_record();
    stepped();
}

void Changes::undo() {
    if (!recorded_)
        return;
    // Needs the steps, so it runs before they are cleared; the journal goes last, once there is
    // nothing left to take back.
    journal::undo(steps_);
    steps_.clear();
    drop_record();
}

void Changes::drop_record() {
    if (::unlink(journal_.c_str()) == 0)
        journal::sync_folder(journal_.parent_path());
    recorded_ = false;
}

} // namespace kelplugin::library
