/*
 * Brings the host's list of modules in line with a folder and its direct subfolders, and decides
 * which module objects the catalogue plays. refresh_with lists the files, compares their stamps
 * with the stored ones under HOST, reads the new and changed files with HOST released, then takes
 * HOST again for merge. LOOKING is held across all of that, so the state compared in the first
 * step is still the state merged into in the last. notes and playing take HOST alone and answer
 * from what the latest merge stored.
 */
#include "native_host/scan.hpp"

#include "native_host/load.hpp"
#include "native_host/package.hpp"

#include "files.hpp"

#include "kelplugin/log.hpp"
#include "kelvane_module/text.hpp"
#include "ruvazidiv/bundle.hpp"
#include "ruvazidiv/platform.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <map>
#include <system_error>

namespace native_host {

namespace fs = std::filesystem;

// Serialises whole refreshes and is taken before HOST. HOST is let go while files are read, so
// without this lock a second refresh could replace the entries between the comparison and the
// merge.
std::mutex LOOKING;

namespace {

using files::lower_extension;

// A .sig file is not a module here; it counts through the stamp of the module next to it.
bool is_module_file(const fs::path& path) {
    const std::string ext = lower_extension(path);
    return ext == "so" || ext == "ruvazidiv" || ext == "kelbundle";
}

// Lists a folder; false (with errno set) when it can't be opened.
bool list_folder(const fs::path& folder, std::vector<Listed>& files,
                 std::vector<fs::path>& subfolders) {
    DIR* dir = ::opendir(folder.c_str());
    // opendir's errno is left untouched for refresh_with, which tells a folder that isn't there
    // from one that can't be read.
    if (dir == nullptr)
        return false;
    while (const dirent* e = ::readdir(dir)) {
        const std::string_view name = e->d_name;
        if (name == "." || name == "..")
            continue;
        fs::path path = folder / name;
        struct stat st {};
        // stat follows links, so a link to a module counts as a regular file. An entry that
        // vanished since readdir, or a link to nothing, is skipped without failing the listing.
        if (::stat(path.c_str(), &st) != 0)
            continue;
        if (S_ISDIR(st.st_mode)) {
            subfolders.push_back(std::move(path));
        } else if (S_ISREG(st.st_mode)) {
            // Only regular files: a pipe or device named x.so would block the scan.
            const auto modified = std::chrono::seconds(st.st_mtim.tv_sec) +
                                  std::chrono::nanoseconds(st.st_mtim.tv_nsec);
            files.push_back({std::move(path), static_cast<std::uint64_t>(st.st_size), modified});
        }
    }
    ::closedir(dir);
    return true;
}

// For display and logs only: the path object itself stays the key for comparing and opening files.
std::string lossy(const fs::path& path) {
    return kelvane_module::lossy_utf8(path.string());
}

void replace_all(std::string& text, const std::string& what, const std::string& with) {
    // An empty search text is found at every position, so the loop below would not end sensibly.
    if (what.empty())
        return;
    // The search goes on behind the inserted text. Replacing "x.so" with "sub/x.so" puts "x.so"
    // back into the text, and starting at the same place would find it forever.
    for (std::size_t at = text.find(what); at != std::string::npos;
         at = text.find(what, at + with.size())) {
        text.replace(at, what.size(), with);
    }
}

// Drops the kind from the catalogue when the catalogue plays this very object.
bool unregister(const std::shared_ptr<Native>& native) {
    // Removal goes by kind, so the registered test matters: dropping a duplicate must not take out
    // the object of another file that makes the same kind. False means the catalogue was left as
    // it was, also for a null object.
    return native && registered(*native) && rovivev::external::remove(native->kind());
}

// One file to read again. The stamp is the one from the listing, before the reading, so a file
// rewritten in between shows a different stamp at the next refresh and is read once more.
struct Read {
    fs::path path;
    Stamp stamp;
    std::vector<std::pair<std::string, Outcome<std::shared_ptr<Native>>>> results;
};

// The caller holds HOST. The steps build on each other: drop what is gone, replace what was read,
// sort, pick one player for a kind, then let built-ins fill the gaps. Returns whether the
// catalogue changed, which is not the same as whether the notes did.
bool merge(Host& h, const fs::path& folder, bool developer,
           std::vector<std::pair<fs::path, Stamp>> stamps, const ScriptHashes& script_hashes,
           std::vector<Read>& reads) {
    bool changed = false;
    // For another folder nothing of the old list can be reused, so its objects leave the catalogue
    // before the entries that hold them are cleared.
    if (!h.folder || *h.folder != folder) {
        for (const Entry& e : h.files)
            changed |= unregister(e.native);
        h.files.clear();
        h.folder = folder;
    }
    h.developer = developer;
    h.stamps = std::move(stamps);
    h.script_hashes = script_hashes;

    // Looks in h.stamps because the parameter was moved from just above.
    auto listed = [&](const fs::path& p) {
        return std::any_of(h.stamps.begin(), h.stamps.end(),
                           [&](const auto& s) { return s.first == p; });
    };
    std::erase_if(h.files, [&](const Entry& e) {
        if (listed(e.path))
            return false;
        changed |= unregister(e.native);
        return true;
    });

    for (Read& read : reads) {
        // The file's former entries are set aside first, so the new results can be paired with
        // them by index and the leftovers can be unregistered.
        std::vector<Entry> old;
        std::erase_if(h.files, [&](Entry& e) {
            if (e.path != read.path)
                return false;
            old.push_back(std::move(e));
            return true;
        });
        for (std::size_t i = 0; i < read.results.size(); ++i) {
            auto& [label, result] = read.results[i];
            std::shared_ptr<Native> previous;
            for (Entry& e : old)
                if (e.index == i && e.path == read.path) {
                    previous = std::move(e.native);
                    // The empty path marks the entry as used. If a bundle of three packages now
                    // holds two, indexes 0 and 1 are taken and index 2 keeps its path, so the loop
                    // after this one unregisters it.
                    e.path.clear(); // taken
                }
            // The empty Problem is a placeholder: a failed read fills it in below, and an entry
            // with an object gets its status in the pass over the sorted list.
            Entry entry{read.path, Note{label, {}, {}, Problem{}}, read.stamp, i, nullptr};
            if (!result) {
                // A file that no longer reads also loses the object it had before, rather than
                // playing on from the old contents.
                changed |= unregister(previous);
                entry.note.status = Problem{result.error()};
            } else {
                std::shared_ptr<Native> kind = *result;
                entry.note.maker = kind->interface().vendor;
                entry.note.kind = kind->interface().module;
                // Here only a kind that changed is taken out. Under an unchanged kind, the pass
                // below adds the new object if it picks it to play.
                if (previous && previous->kind() != kind->kind())
                    changed |= unregister(previous);
                entry.native = std::move(kind);
            }
            h.files.push_back(std::move(entry));
        }
        for (Entry& e : old)
            if (!e.path.empty())
                changed |= unregister(e.native);
    }

    // This order decides between duplicates: with a.so and b.so making the same kind, a.so comes
    // first and wins, however the folder was listed. Packages of one bundle keep their order in
    // it.
    std::stable_sort(h.files.begin(), h.files.end(), [](const Entry& a, const Entry& b) {
        if (a.path != b.path)
            return a.path < b.path;
        return a.index < b.index;
    });

    for (std::size_t i = 0; i < h.files.size(); ++i) {
        Entry& e = h.files[i];
        if (!e.native)
            continue;
        const std::string_view kind = e.native->kind();
        // An earlier entry blocks a later one just by having an object, even if the earlier one
        // was itself not chosen to play.
        const bool duplicate = std::any_of(
            h.files.begin(), h.files.begin() + static_cast<long>(i),
            [&](const Entry& earlier) { return earlier.native && earlier.native->kind() == kind; });
        if (duplicate) {
            e.note.status = Problem{"another file already makes " + std::string(kind)};
            continue;
        }
        auto script = std::find_if(script_hashes.begin(), script_hashes.end(),
                                   [&](const auto& s) { return s.first == kind; });
        // The module is passed over when the script for its kind has a hash other than the source
        // hash the module states. A kind without an entry in script_hashes is not held back.
        if (script != script_hashes.end() &&
            e.native->interface().source_hash != hex16(script->second)) {
            e.note.status = ScriptPlays{};
            continue;
        }
        // An object already in the catalogue isn't added again, so a refresh that alters nothing
        // here doesn't report a change.
        if (!registered(*e.native)) {
            rovivev::external::add(e.native);
            changed = true;
        }
        e.note.status = Loaded{e.native->is_signed()};
    }

    // Runs last, when it is settled which files play. A built-in thus comes back when the file
    // that played its kind was removed or stopped reading.
    for (const auto& b : h.built_ins) {
        const bool file_plays = std::any_of(h.files.begin(), h.files.end(), [&](const Entry& e) {
            return e.native && e.native->kind() == b->kind() && registered(*e.native);
        });
        if (file_plays || registered(*b))
            continue;
        rovivev::external::add(b);
        changed = true;
    }
    return changed;
}

} // namespace

// Appends to files and returns the direct subfolders. A folder that can't be opened looks like an
// empty one to the caller.
std::vector<fs::path> listing(const fs::path& folder, std::vector<Listed>& files) {
    std::vector<fs::path> subfolders;
    list_folder(folder, files, subfolders);
    return subfolders;
}

// Gives one labelled result for a library or a package, and one for each package of a bundle.
// Failures are results too, so the file still shows up in the notes with its reason.
std::vector<std::pair<std::string, Outcome<std::shared_ptr<Native>>>>
contents(const fs::path& path, std::span<const ruvazidiv::TrustedKey> keys, bool developer) {
    using Result = std::vector<std::pair<std::string, Outcome<std::shared_ptr<Native>>>>;
    const std::string name = kelvane_module::lossy_utf8(path.filename().string());
    auto one = [&](Outcome<std::shared_ptr<Native>> outcome) {
        Result out;
        out.emplace_back(name, std::move(outcome));
        return out;
    };
    const std::string ext = lower_extension(path);
    // Whatever isn't a package or a bundle goes to load as a library; the extension isn't checked
    // further here.
    if (ext != "ruvazidiv" && ext != "kelbundle")
        return one(load(path, keys, developer));

    std::string why;
    const int fd = files::open_regular(path, why);
    if (fd < 0)
        return one(rovivev::fail(std::move(why)));
    Result out;
    if (ext == "ruvazidiv") {
        auto package = ruvazidiv::PackageIndex::read(fd, 0);
        if (!package)
            out = one(rovivev::fail(package.error()));
        else
            out = one(listed(*package, path, 0, keys, developer));
    } else {
        auto bundle = ruvazidiv::BundleIndex::read(fd);
        if (!bundle) {
            out = one(rovivev::fail(bundle.error()));
        } else {
            for (std::size_t i = 0; i < bundle->packages.size(); ++i) {
                // The position in the bundle is passed on to listed, and merge uses the same
                // position as the entry's index, so the order of the results must stay the order
                // of the packages.
                const ruvazidiv::PackageIndex& p = bundle->packages[i];
                out.emplace_back(name + ": " + std::string(p.interface.name()),
                                 listed(p, path, i, keys, developer));
            }
        }
    }
    ::close(fd);
    return out;
}

// Returns true when the catalogue changed. A new file that fails to read adds a note and still
// gives false, as does a folder that can't be read.
bool refresh_with(const fs::path& folder, std::span<const ruvazidiv::TrustedKey> keys,
                  bool developer, const ScriptHashes& script_hashes) {
    std::lock_guard looking(LOOKING);

    std::vector<Listed> files;
    std::vector<fs::path> subfolders;
    // A folder that doesn't exist, or a path that isn't a folder, counts as empty: the refresh
    // goes on and merge drops what was listed before.
    if (!list_folder(folder, files, subfolders) && errno != ENOENT && errno != ENOTDIR) {
        // Forgetting every module here would silence patches for a passing fault.
        kelplugin::log_line("The modules folder " + lossy(folder) +
                            " can't be read: " + std::system_category().message(errno));
        return false;
    }
    // One level down and no further: the folders found inside a subfolder are collected in deeper
    // and dropped. A subfolder that can't be opened adds no files.
    for (const fs::path& sub : subfolders) {
        std::vector<fs::path> deeper;
        list_folder(sub, files, deeper);
    }

    std::map<fs::path, std::uint64_t> sizes;
    for (const Listed& f : files)
        sizes[f.path] = f.size;
    std::vector<std::pair<fs::path, Stamp>> stamps;
    for (const Listed& f : files) {
        if (!is_module_file(f.path))
            continue;
        // For x.so the neighbour is x.sig, and its size is added to the stamp. A module of 1000
        // bytes with a 64-byte signature is stamped 1064, so adding or removing the signature
        // alone makes the module be read again.
        fs::path companion = f.path;
        companion.replace_extension("sig");
        auto sig = sizes.find(companion);
        stamps.emplace_back(f.path,
                            Stamp{f.modified, f.size + (sig != sizes.end() ? sig->second : 0)});
    }
    // readdir promises no order. Without sorting, an unchanged folder could compare as different
    // from the stored stamps.
    std::sort(stamps.begin(), stamps.end());

    std::vector<Read> reads;
    {
        // Held just for the comparison and released at the end of the block, so notes and playing
        // needn't wait while files are read.
        std::lock_guard lock(HOST);
        const Host& h = host();
        if (h.folder && *h.folder == folder && h.developer == developer && h.stamps == stamps &&
            h.script_hashes == script_hashes)
            return false;
        // Another folder or another developer setting makes every earlier result void. If only the
        // script hashes differ, reads stays empty and merge just decides anew who plays.
        const bool everything = !h.folder || *h.folder != folder || h.developer != developer;
        for (const auto& [path, stamp] : stamps) {
            // Entries of one bundle share a path and a stamp. A file that failed to read has an
            // entry as well, so it isn't tried again until its stamp changes.
            bool same = false;
            bool different = false;
            for (const Entry& e : h.files)
                if (e.path == path) {
                    same = true;
                    different |= e.stamp != stamp;
                }
            if (everything || !same || different)
                reads.push_back({path, stamp, {}});
        }
    }

    for (Read& read : reads) {
        const std::string name = kelvane_module::lossy_utf8(read.path.filename().string());
        std::string shown = name;
        const fs::path relative = read.path.lexically_relative(folder);
        // The label gets the path below the folder: "x.kelbundle: Name" found in sub becomes
        // "sub/x.kelbundle: Name". That keeps files of the same name in different subfolders
        // apart.
        if (!relative.empty() && *relative.begin() != "..") {
            shown = lossy(relative);
            std::replace(shown.begin(), shown.end(), '\\', '/');
        }
        read.results = contents(read.path, keys, developer);
        for (auto& [label, result] : read.results)
            replace_all(label, name, shown);
    }

    // LOOKING is still held, so the entries are those that were compared above.
    std::lock_guard lock(HOST);
    return merge(host(), folder, developer, std::move(stamps), script_hashes, reads);
}

std::vector<Note> notes() {
    std::lock_guard lock(HOST);
    std::vector<Note> out;
    for (const Entry& e : host().files) {
        // Works on a copy: an object opened after the scan may have failed since, and its failure
        // replaces the status in the answer while the stored status stays.
        Note note = e.note;
        if (e.native && e.native->later())
            if (auto failure = e.native->failed_opening())
                note.status = Problem{std::move(*failure)};
        out.push_back(std::move(note));
    }
    return out;
}

// Goes by the stored status, so a module that failed to open after the scan still counts, and
// built-ins aren't listed. The spec pointers carry no ownership: they last as long as the Native
// object does, which a later refresh may release.
std::vector<std::pair<const rovivev::spec::Spec*, std::string>> playing() {
    std::lock_guard lock(HOST);
    std::vector<std::pair<const rovivev::spec::Spec*, std::string>> out;
    for (const Entry& e : host().files)
        if (e.native && std::holds_alternative<Loaded>(e.note.status))
            out.emplace_back(&e.native->spec(), e.native->interface().vendor);
    return out;
}

} // namespace native_host
