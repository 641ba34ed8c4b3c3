#pragma once

// Where community items are installed, the local index that records them, the
// lock around every change of it, and the file helpers the install and
// removal rules share.

#include "kelplugin/library/error.hpp"
#include "kelplugin/library/records.hpp"

#include "rovivev/result.hpp"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kelplugin::library {

namespace fs = std::filesystem;

template <class T> using Result = rovivev::Result<T, Error>;
using Done = rovivev::Result<void, Error>;

// Renames `from` to `to` only when nothing is at `to`: 1 when moved, 0 when
// `to` is taken, -1 on any other failure (errno tells why).
using Mover = std::function<int(const fs::path& from, const fs::path& to)>;

struct Places {
    fs::path patch_folder;  // installed community patches
    fs::path module_folder; // Faust sources, composites, tables, compiled modules
    fs::path index_file;    // always in the data folder

    // The places of the library server in use; patches go under `base` when
    // given, else under the data folder. None without a data or modules folder.
    static std::optional<Places> current(const std::optional<fs::path>& base = std::nullopt);
    // The same for a given data folder, modules folder and server tag.
    static Places of(const fs::path& data, const fs::path& modules,
                     const std::optional<std::string>& tag,
                     const std::optional<fs::path>& base = std::nullopt);
};

struct InstalledFile {
    std::string path; // relative to the modules folder, "/" between parts
    std::string sha256;
    bool operator==(const InstalledFile&) const = default;
};

struct Installed {
    std::string item;
    std::string kind;
    std::string name;
    std::string slug;
    std::string page;
    std::string author_id;
    std::string author;
    std::uint32_t version = 0;
    fs::path path;
    std::string sha256;
    std::vector<InstalledFile> files;
    bool shared = false;
    std::vector<std::string> modules;
    std::string module;
    bool operator==(const Installed&) const = default;

    // Whether the file (or, for a bundle, the folder) is still there.
    bool is_there() const;
};

struct Index {
    std::vector<Installed> items;

    // The index in the file; empty when it is missing or doesn't read.
    static Index read(const fs::path& file);
    // For a read-modify-write: an index file that exists but doesn't read is
    // first moved aside as "<name>.bad" (or the next free numbered name) with
    // a warning, so the write that follows forgets nothing silently.
    static Index read_for_change(const fs::path& file);
    // The moving aside alone: where an index file that is there but doesn't
    // read went, else none. `move` renames as `move_new` does (the default).
    static std::optional<fs::path> set_aside(const fs::path& file, const Mover& move = nullptr);
    // The entries of an index text; none when it doesn't read.
    static std::optional<Index> parse(std::string_view text);
    // The text of the file; none when a path isn't valid UTF-8.
    static std::optional<std::string> text(std::span<const Installed> items);
    static Done write(std::span<const Installed> items, const fs::path& file);

    // Drops every entry of the new entry's item and appends it.
    void put(Installed entry);
    const Installed* by_item(std::string_view item) const;
};

// The process-wide lock around every change of the index. IndexLock also
// holds an advisory lock on "<index>.lock" beside the file, which keeps
// plug-in instances in other processes out while it is held. Once it holds
// both, a change of the index that a crash or a kill cut short is given back
// or finished first (`finish_cut_short`).
extern std::mutex INDEX;
class IndexLock {
public:
    explicit IndexLock(const fs::path& index_file);
    // Takes the locks only when both are free at once: `held` tells.
    IndexLock(const fs::path& index_file, std::try_to_lock_t);
    ~IndexLock();
    IndexLock(const IndexLock&) = delete;
    IndexLock& operator=(const IndexLock&) = delete;

    bool held() const { return guard_.owns_lock() && fd_ >= 0; }

private:
    void open_lock_file(const fs::path& index_file);

    std::unique_lock<std::mutex> guard_;
    int fd_ = -1;
};

// The longest name in bytes of a file or folder that the library makes from
// outside text: the file system's 255, less room for the numbers and the
// temporary names that a write adds.
inline constexpr std::size_t longest_file_name = 180;

// SHA-256 as 64 lower-case hexadecimal digits.
std::string sha256(std::string_view bytes);
// sha256 of a file's content; none when it can't be read.
std::optional<std::string> sha256_of(const fs::path& path);

// Writes the whole file under a unique temporary name beside it and renames
// it over the target; creates missing folders first.
Done write_file(const fs::path& path, std::string_view bytes);
// The same, but only when nothing is at `path` yet: false (and nothing
// written) when something is.
Result<bool> write_new(const fs::path& path, std::string_view bytes);
// Renames the user's file aside, to the first free of "X.mine", "X.mine 2" ...;
// never over an earlier kept copy. Gives where it went. `move` renames as
// `move_new` does (the default).
Result<fs::path> keep_mine(const fs::path& path, const Mover& move = nullptr);
// A Faust source's hash as 16 lower-case hexadecimal digits.
std::string faust_hash(std::string_view source);

// Two paths equal component by component.
bool same_path(const fs::path& a, const fs::path& b);
// `inner` is `outer` or lies inside it, compared component by component.
bool inside(const fs::path& inner, const fs::path& outer);

// Records a patch the user published: drops the entries of that file and
// puts one for the published item, marked "shared".
Done shared(const SharedItem& published, const fs::path& patch_file, std::string_view patch_text,
            std::span<const std::pair<std::string, std::string>> tables,
            const fs::path& index_file);

} // namespace kelplugin::library
