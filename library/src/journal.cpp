/*
 * Keeps an install's steps as a JSON record beside the index, and settles an install whose record
 * was left behind. finish_installs looks for such records and takes each index's lock, under which
 * the settling is done. finish_cut_short then compares the index's hash with the recorded one: a
 * match means the install is complete and forget clears its leftovers, anything else sends the
 * steps through undo. The record is deleted last, so being interrupted halfway leaves it there for
 * another try.
 */
#include "journal.hpp"

#include "kelplugin/files.hpp"
#include "kelplugin/folders.hpp"
#include "kelplugin/log.hpp"
#include "kelplugin/text.hpp"
#include "moves.hpp"

#include "rovivev/json/record.hpp"
#include "rovivev/json/writer.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace kelplugin::library {

namespace json = rovivev::json;

// Null until something sets it, so a caller has to check before calling.
void (*after_each_step)() = nullptr;

namespace journal {

namespace {

// A name's position is the value of its Step::Kind: text() indexes by the value and read_step()
// casts the position back, so "wrote" at 2 must stay the enumerator with value 2. Records on disk
// hold the names, so renaming one makes older records unreadable.
constexpr std::string_view kind_names[] = {"made", "staged", "wrote", "moved", "removed"};

// Looks at the name itself without following links, so a link whose target is gone still counts as
// there.
bool there(const fs::path& path) {
    std::error_code ec;
    return fs::exists(fs::symlink_status(path, ec));
}

// Reports and lets the caller go on, so one step that can't be taken back doesn't stop the others.
// The code comes in as a value because building the message could change errno.
void warn(const fs::path& path, int code) {
    log_line("Warning: Couldn't take back the change to " + shown(path) + ": " +
             std::strerror(code));
}

// Deletes the name; a name that is gone already is no failure.
void drop(const fs::path& path) {
    if (::unlink(path.c_str()) != 0 && errno != ENOENT)
        warn(path, errno);
}

// A step is an array read by position, as in ["made", "/a"]. The last two elements may be absent
// and then stay empty.
Step read_step(json::Reader& in) {
    static constexpr std::string_view keys[] = {"step", "path", "other", "sha256"};
    static constexpr json::Shape shape{"a step", "a step of 2 to 4 elements", keys,
                                       json::required({0, 1})};
    Step s;
    if (in.peek() != json::Type::array)
        in.invalid_type(shape.name);
    json::read_record(in, shape, [&](std::size_t i) {
        switch (i) {
        case 0: {
            const std::string name = in.read_string();
            std::size_t k = 0;
            while (k < std::size(kind_names) && kind_names[k] != name)
                ++k;
            // An unknown name leaves k at 5, one past the last kind; the read fails there rather
            // than casting it to a kind that doesn't exist.
            if (k == std::size(kind_names))
                in.fail_at(in.offset(), "an unknown step");
            s.kind = static_cast<Step::Kind>(k);
            break;
        }
        case 1:
            s.path = in.read_string();
            break;
        case 2:
            s.other = in.read_string();
            break;
        case 3:
            s.sha256 = in.read_string();
            break;
        }
    });
    return s;
}

} // namespace

std::optional<std::string> text(std::span<const Step> steps) {
    json::Writer w(json::Layout::compact);
    w.begin_object();
    w.key("steps");
    w.begin_array();
    for (const Step& s : steps) {
        // A JSON string holds Unicode text while a path is plain bytes. A path that changed on its
        // way through the record would point undo at another file, so one bad path refuses the
        // whole record.
        if (!text::valid_utf8(s.path.native()) || !text::valid_utf8(s.other.native()))
            return std::nullopt;
        w.begin_array();
        w.string(kind_names[static_cast<std::size_t>(s.kind)]);
        w.string(s.path.native());
        w.string(s.other.native());
        w.string(s.sha256);
        w.end_array();
    }
    w.end_array();
    w.end_object();
    return w.take();
}

std::optional<std::vector<Step>> parse(std::string_view text) {
    static constexpr std::string_view keys[] = {"steps"};
    static constexpr json::Shape shape{"a record of changes", "a record of changes", keys,
                                       json::required({0})};
    auto r = json::read_document(text, [](json::Reader& in) {
        std::vector<Step> steps;
        if (in.peek() != json::Type::object)
            in.invalid_type(shape.name);
        json::read_record(in, shape, [&](std::size_t) {
            json::read_list(in, [&] { steps.push_back(read_step(in)); });
        });
        return steps;
    });
    if (!r)
        return std::nullopt;
    return std::move(r).value();
}

void undo(std::span<const Step> steps) {
    // Later steps build on earlier ones: after making /a and writing /a/f, the file has to go
    // first, or rmdir finds the folder in use.
    for (auto it = steps.rbegin(); it != steps.rend(); ++it) {
        const Step& s = *it;
        switch (s.kind) {
        case Step::Kind::made:
            ::rmdir(s.path.c_str()); // only while empty: what else is there stays
            break;
        case Step::Kind::staged:
            drop(s.path);
            break;
        case Step::Kind::wrote:
            // A set `other` is the second name that kept the old file; an empty one means there
            // was no old file to bring back.
            if (!s.other.empty()) {
                // The old file comes back under its name. Where the write never
                // happened both names are the same file: the rename changes
                // nothing and the second name goes.
                if (!there(s.other))
                    break; // the second name was never made: nor was the write
                if (::rename(s.other.c_str(), s.path.c_str()) != 0) {
                    // The second name is left alone here, as it may be the last one the old bytes
                    // have.
                    warn(s.path, errno);
                    break;
                }
                if (there(s.other))
                    drop(s.other);
            } else if (sha256_of(s.path) == s.sha256) {
                // Only the bytes this step wrote go; what stands there else stays.
                drop(s.path);
            }
            break;
        case Step::Kind::moved:
        case Step::Kind::removed:
            // The file waits at `other` and goes back only to a free path. If the step was never
            // taken, `other` is missing or the path is still occupied, and nothing moves. move_new
            // doesn't overwrite, so a file that turns up after the check survives.
            if (there(s.other) && !there(s.path) && move_new(s.other, s.path) <= 0)
                warn(s.path, errno);
            break;
        }
    }
}

// A moved step is passed over because its `other` is where the file now lives. For a removed step
// `other` is the kept copy, and dropping it makes the removal final.
void forget(std::span<const Step> steps) {
    for (const Step& s : steps) {
        if (s.kind == Step::Kind::staged)
            drop(s.path);
        else if ((s.kind == Step::Kind::wrote || s.kind == Step::Kind::removed) && !s.other.empty())
            drop(s.other);
    }
}

// Does what it can and reports nothing: a folder that doesn't open is skipped. An empty path, the
// parent of a bare file name, stands for the current folder.
void sync_folder(const fs::path& folder) {
    const int fd =
        ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    ::fsync(fd);
    ::close(fd);
}

} // namespace journal

// Appends to the file name without a separator, so library.json gives library.json.journal.
// finish_installs relies on this ending to get back to the index.
fs::path journal_of(const fs::path& index_file) {
    fs::path out = index_file;
    out += ".journal";
    return out;
}

void finish_cut_short(const fs::path& index_file) {
    std::error_code ec;
    // Paths compare by their text, so the index has to be absolute to match the path recorded for
    // it below.
    const fs::path index = fs::absolute(index_file, ec);
    if (ec)
        return;
    const fs::path record = journal_of(index);
    if (!journal::there(record))
        return;
    std::string why;
    const auto bytes = read_file(record, &why);
    const auto steps = bytes ? journal::parse(*bytes) : std::nullopt;
    if (!steps) {
        // Not a record of ours: it stays, and the next change writes its own.
        log_line("Warning: The record of an unfinished library change " + shown(record) +
                 " didn't read" + (bytes ? std::string() : ": " + why));
        return;
    }
    // The index was written last: when it holds what the install wrote, every
    // other step was taken, and the install is finished.
    const Step* last_index = nullptr;
    // Runs to the end on purpose: if the index was written more than once, the last recorded hash
    // is the one a finished install leaves.
    for (const Step& s : *steps)
        if (s.kind == Step::Kind::wrote && s.path == index)
            last_index = &s;
    if (last_index != nullptr && sha256_of(index) == last_index->sha256) {
        journal::forget(*steps);
        log_line("A library install that was cut short is finished: " + shown(index));
    } else {
        journal::undo(*steps);
        log_line("Warning: A library install was cut short; what it changed is taken back: " +
                 shown(index));
    }
    // The steps are settled before the record goes. Deleting it first would lose the only list of
    // what is still to be taken back.
    if (::unlink(record.c_str()) != 0 && errno != ENOENT)
        log_line("Warning: Couldn't delete " + shown(record) + ": " + std::strerror(errno));
    journal::sync_folder(record.parent_path());
}

void finish_installs() {
    const auto data = settings::data_dir();
    if (!data)
        return;
    std::error_code ec;
    std::vector<fs::path> indexes;
    // The names are collected before any index is handled, since finishing an install deletes
    // records from the very folder being read. Cutting the 8 characters of ".journal" from
    // "library.json.journal" leaves "library.json".
    for (fs::directory_iterator it(*data, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        // "library.json.journal", or "library-<tag>.json.journal" of a test server
        if (name.starts_with("library") && name.ends_with(".json.journal"))
            indexes.push_back(it->path().parent_path() /
                              name.substr(0, name.size() - std::string_view(".journal").size()));
    }
    for (const fs::path& index : indexes)
        IndexLock lock(index, std::try_to_lock); // finishes what it can while it holds the lock
}

} // namespace kelplugin::library
