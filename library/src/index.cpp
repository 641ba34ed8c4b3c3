/*
 * Keeps the record of what was installed from the library or shared to it, as one JSON file.
 * Index::parse and Index::text mirror each other; between them an index is read, changed in memory
 * through put, and written back whole. Such a round belongs under one IndexLock, which joins a
 * mutex for this process's threads with a file lock for other processes, as shared() does. An
 * index that doesn't parse reads as empty, so read_for_change moves that file aside, where the
 * next write can't replace it.
 */
#include "kelplugin/library/index.hpp"

#include "kelplugin/library/changes.hpp"

#include "kelplugin/files.hpp"
#include "kelplugin/folders.hpp"
#include "kelplugin/log.hpp"
#include "kelplugin/servers.hpp"
#include "kelplugin/text.hpp"
#include "moves.hpp"

#include "rovivev/json/record.hpp"
#include "rovivev/json/writer.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace kelplugin::library {

namespace json = rovivev::json;

// The threads' half of IndexLock. It isn't recursive: a thread that holds an IndexLock and calls
// shared(), which takes its own, would wait for itself.
std::mutex INDEX;

std::optional<Places> Places::current(const std::optional<fs::path>& base) {
    auto data = settings::data_dir();
    if (!data)
        return std::nullopt;
    auto tag = servers::library_tag();
    auto modules = settings::modules_dir();
    if (!modules)
        return std::nullopt;
    return of(*data, *modules, tag, base);
}

// Only the patch folder follows `base`; the index stays in the data folder, and the modules folder
// is passed through without the tag. Tag "beta" gives "Library (beta)" and "library-beta.json";
// with no tag they are "Library" and "library.json".
Places Places::of(const fs::path& data, const fs::path& modules,
                  const std::optional<std::string>& tag, const std::optional<fs::path>& base) {
    std::string folder = tag ? "Library (" + *tag + ")" : "Library";
    std::string index = tag ? "library-" + *tag + ".json" : "library.json";
    return {(base ? *base : data) / folder, modules, data / index};
}

bool Installed::is_there() const {
    std::error_code ec;
    if (fs::is_regular_file(path, ec))
        return true;
    // A bundle's entry has the native folder as its path, not a file, so a folder counts for that
    // kind alone.
    return kind == "bundle" && fs::is_directory(path, ec);
}

namespace {

InstalledFile read_file_entry(json::Reader& in) {
    static constexpr std::string_view keys[] = {"path", "sha256"};
    static constexpr json::Shape shape{"struct InstalledFile", "struct InstalledFile", keys,
                                       json::required({0, 1})};
    InstalledFile f;
    if (in.peek() != json::Type::object)
        in.invalid_type(shape.name);
    json::read_record(in, shape,
                      [&](std::size_t i) { (i == 0 ? f.path : f.sha256) = in.read_string(); });
    return f;
}

Installed read_entry(json::Reader& in) {
    // A key's position here is its case number in the switch below and its number in required(),
    // so a new key goes at the end. Just item (0), version (7) and path (8) must be present; the
    // others keep their defaults when left out.
    static constexpr std::string_view keys[] = {"item",      "kind",   "name",    "slug",  "page",
                                                "author_id", "author", "version", "path",  "sha256",
                                                "files",     "shared", "modules", "module"};
    static constexpr json::Shape shape{"struct Installed", "struct Installed", keys,
                                       json::required({0, 7, 8})};
    Installed e;
    if (in.peek() != json::Type::object)
        in.invalid_type(shape.name);
    json::read_record(in, shape, [&](std::size_t i) {
        switch (i) {
        case 0:
            e.item = in.read_string();
            break;
        case 1:
            e.kind = in.read_string();
            break;
        case 2:
            e.name = in.read_string();
            break;
        case 3:
            e.slug = in.read_string();
            break;
        case 4:
            e.page = in.read_string();
            break;
        case 5:
            e.author_id = in.read_string();
            break;
        case 6:
            e.author = in.read_string();
            break;
        case 7:
            e.version = in.read_int<std::uint32_t>();
            break;
        case 8:
            e.path = in.read_string();
            break;
        case 9:
            e.sha256 = in.read_string();
            break;
        case 10:
            json::read_list(in, [&] { e.files.push_back(read_file_entry(in)); });
            break;
        case 11:
            e.shared = in.read_bool();
            break;
        case 12:
            json::read_list(in, [&] { e.modules.push_back(in.read_string()); });
            break;
        case 13:
            e.module = in.read_string();
            break;
        }
    });
    return e;
}

} // namespace

// Gives the whole index or nothing. No entry is passed over on its own, so a caller can't get a
// shortened list and write it back as if it were complete.
std::optional<Index> Index::parse(std::string_view text) {
    static constexpr std::string_view keys[] = {"items"};
    static constexpr json::Shape shape{"struct Index", "struct Index", keys, json::required({0})};
    auto r = json::read_document(text, [](json::Reader& in) {
        Index index;
        if (in.peek() != json::Type::object)
            in.invalid_type(shape.name);
        json::read_record(in, shape, [&](std::size_t) {
            json::read_list(in, [&] { index.items.push_back(read_entry(in)); });
        });
        return index;
    });
    if (!r)
        return std::nullopt;
    return std::move(r).value();
}

Index Index::read(const fs::path& file) {
    auto bytes = read_file(file);
    if (!bytes)
        return {};
    auto index = parse(*bytes);
    return index ? std::move(*index) : Index{};
}

Index Index::read_for_change(const fs::path& file) {
    Index index = read(file);
    // An empty list is only a hint that the parse failed; set_aside parses again and leaves a
    // well-formed index with no items where it is.
    if (index.items.empty())
        set_aside(file);
    return index;
}

std::optional<fs::path> Index::set_aside(const fs::path& file, const Mover& move) {
    std::error_code ec;
    auto status = fs::symlink_status(file, ec);
    if (ec || !fs::exists(status))
        return std::nullopt;
    if (auto bytes = read_file(file))
        if (parse(*bytes))
            return std::nullopt;
    for (int n = 1; n <= 999; ++n) {
        fs::path bad = file;
        bad += n == 1 ? ".bad" : ".bad " + std::to_string(n);
        // Above zero the file has moved, below zero it couldn't be, and zero goes on to the next
        // name: for library.json first "library.json.bad", then "library.json.bad 2", up to
        // "library.json.bad 999".
        int moved = move ? move(file, bad) : move_new(file, bad);
        if (moved > 0) {
            log_line("Warning: The library index " + shown(file) + " didn't read; it was kept as " +
                     named(bad));
            return bad;
        }
        if (moved < 0) {
            log_line("Warning: The library index " + shown(file) +
                     " didn't read and couldn't be moved aside");
            return std::nullopt;
        }
    }
    return std::nullopt;
}

std::optional<std::string> Index::text(std::span<const Installed> items) {
    json::Writer w(json::Layout::indented);
    w.begin_object();
    w.key("items");
    w.begin_array();
    for (const Installed& e : items) {
        // Paths are raw bytes here, while JSON strings must be UTF-8. Giving no text at all makes
        // write fail before it touches the file, so the old index stays.
        if (!text::valid_utf8(e.path.native()))
            return std::nullopt;
        w.begin_object();
        auto field = [&](std::string_view k, std::string_view v) {
            w.key(k);
            w.string(v);
        };
        field("item", e.item);
        field("kind", e.kind);
        field("name", e.name);
        field("slug", e.slug);
        field("page", e.page);
        field("author_id", e.author_id);
        field("author", e.author);
        w.key("version");
        w.number(e.version);
        field("path", e.path.native());
        field("sha256", e.sha256);
        w.key("files");
        w.begin_array();
        for (const InstalledFile& f : e.files) {
            w.begin_object();
            field("path", f.path);
            field("sha256", f.sha256);
            w.end_object();
        }
        w.end_array();
        // Written only when set. read_entry doesn't require this key or the two module keys below,
        // so leaving them out reads back as the default.
        if (e.shared) {
            w.key("shared");
            w.boolean(true);
        }
        if (!e.modules.empty()) {
            w.key("modules");
            w.begin_array();
            for (const std::string& m : e.modules)
                w.string(m);
            w.end_array();
        }
        if (!e.module.empty())
            field("module", e.module);
        w.end_object();
    }
    w.end_array();
    w.end_object();
    return w.take();
}

Done Index::write(std::span<const Installed> items, const fs::path& file) {
    auto t = text(items);
    if (!t)
        return rovivev::fail(Error::unreadable());
    return write_file(file, *t);
}

void Index::put(Installed entry) {
    // Keeps one entry per item, which by_item's first match relies on; the newest goes last.
    // Pointers that by_item gave out earlier are no longer valid after this.
    std::erase_if(items, [&](const Installed& e) { return e.item == entry.item; });
    items.push_back(std::move(entry));
}

const Installed* Index::by_item(std::string_view item) const {
    for (const Installed& e : items)
        if (e.item == item)
            return &e;
    return nullptr;
}

IndexLock::IndexLock(const fs::path& index_file) : guard_(INDEX) {
    open_lock_file(index_file);
    // Without the lock file the process-wide lock still serialises this process.
    while (fd_ >= 0 && ::flock(fd_, LOCK_EX) != 0 && errno == EINTR) {
    }
    // What another process left while it held the lock can only be ended now;
    // without the lock file that other process may still be at work.
    if (fd_ >= 0)
        finish_cut_short(index_file);
}

IndexLock::IndexLock(const fs::path& index_file, std::try_to_lock_t)
    : guard_(INDEX, std::try_to_lock) {
    if (!guard_.owns_lock())
        return;
    open_lock_file(index_file);
    if (fd_ >= 0 && ::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd_);
        // Marks the file as closed, so the destructor doesn't close it again and finish_cut_short
        // isn't run while another process may hold the lock. The mutex stays held.
        fd_ = -1;
    }
    if (fd_ >= 0)
        finish_cut_short(index_file);
}

void IndexLock::open_lock_file(const fs::path& index_file) {
    std::error_code ec;
    if (index_file.has_parent_path())
        fs::create_directories(index_file.parent_path(), ec);
    // The lock has a file of its own because it belongs to the opened file, not to the name: one
    // taken on the index would mean nothing to later openers once a new file took that name.
    fs::path lock = index_file;
    lock += ".lock";
    // Never waits on what stands under the name (a pipe is opened at once),
    // nor follows a link there.
    fd_ = ::open(lock.c_str(), O_RDWR | O_CREAT | O_NONBLOCK | O_NOCTTY | O_NOFOLLOW | O_CLOEXEC,
                 0666);
}

IndexLock::~IndexLock() {
    // Closing the descriptor drops the file lock. guard_ is a member and is released after this
    // body, so another thread can't enter before the file lock is gone.
    if (fd_ >= 0)
        ::close(fd_);
}

Done shared(const SharedItem& published, const fs::path& patch_file, std::string_view patch_text,
            std::span<const std::pair<std::string, std::string>> tables,
            const fs::path& index_file) {
    IndexLock lock(index_file);
    Index index = Index::read_for_change(index_file);
    // put replaces by item alone. A file recorded earlier under another item would keep its old
    // entry, and two entries would claim one path.
    std::erase_if(index.items, [&](const Installed& e) { return same_path(e.path, patch_file); });
    Installed e;
    e.item = published.item.id;
    e.kind = "patch";
    e.name = published.item.name;
    e.slug = published.item.slug;
    e.page = published.item.page;
    e.author_id = published.item.author.id;
    e.author = published.item.author.artist;
    e.version = published.version;
    e.path = patch_file;
    e.sha256 = sha256(patch_text);
    for (const auto& [path, bytes] : tables)
        e.files.push_back({path, sha256(bytes)});
    // place_patch looks at this flag: it won't write over a shared entry's file even when the hash
    // still matches.
    e.shared = true;
    index.put(std::move(e));
    return Index::write(index.items, index_file);
}

} // namespace kelplugin::library
