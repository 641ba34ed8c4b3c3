/*
 * Installs one library item, be it a patch, a module, a bundle or a composite, with the tables and
 * modules it needs. install_with checks the module kinds and branches by kind; each branch takes
 * the index lock, reads the index, makes its writes through one Changes and writes the index last.
 * Only then is keep called, so an earlier failure returns with the changes unkept and they are
 * taken back. Patches and composites share with_requirements, which ends in a callback that places
 * the item itself. Tables may land under other paths than published, so they are placed before the
 * text that names them.
 */
#include "kelplugin/library/install.hpp"

#include "kelplugin/files.hpp"
#include "kelplugin/library/modules.hpp"
#include "moves.hpp"

#include "ruvazidiv/platform.hpp"

#include <unistd.h>

namespace kelplugin::library {

namespace {

std::string_view base_name(std::string_view path) {
    // With no slash rfind gives npos, and adding one wraps to 0, so "kick.wav" comes back whole;
    // "drums/kick.wav" gives "kick.wav".
    return path.substr(path.rfind('/') + 1);
}

Installed entry_of(const Package& package, std::string kind, std::string_view author_id) {
    Installed e;
    e.item = package.item;
    e.kind = std::move(kind);
    e.name = package.name;
    e.slug = package.slug;
    e.page = package.page;
    e.author = package.author;
    e.version = package.version;
    e.author_id = std::string(author_id);
    return e;
}

// The required modules of an item, installed in order.
Done install_required(const Library& library, const Package& package, const std::string& asker,
                      const Places& places, Index& index, bool replace,
                      std::span<const ruvazidiv::TrustedKey> keys, Changes& changes) {
    // Stops at the first failure. Earlier modules of this loop are already on disk by then, but
    // `changes` hasn't been kept, so the caller's return takes them back, and the index in memory
    // is dropped with them.
    for (const Requirement& r : package.requirements) {
        auto done = install_module(library, r, Asker::item(asker), places.module_folder, index,
                                   replace, keys, changes);
        if (!done)
            return rovivev::fail(done.error());
    }
    return {};
}

// The patch or composite text to write: repointed when tables moved.
Result<std::string> final_text(const std::string& text, const PlacedTables& placed) {
    if (placed.changes.empty())
        return text;
    return repoint(text, placed.changes);
}

// The module kinds the package names, checked before anything is
// downloaded or written.
Done kinds_hold(const Package& package) {
    // A package of these kinds that has no module passes here and is refused by
    // install_module_package.
    if (package.kind == "faust" || package.kind == "compiled")
        return package.module ? check_module_kind(*package.module) : Done{};
    const bool bundle = package.kind == "bundle";
    // An unknown kind passes too, so that install_with can answer it with "not_yet" rather than
    // with a complaint about its modules.
    if (package.kind != "patch" && package.kind != "composite" && !bundle)
        return {};
    for (const Requirement& r : package.requirements)
        if (!bundle || r.module.starts_with("native/")) // a bundle passes over the others
            if (auto checked = check_module_kind(r.module); !checked)
                return checked;
    return {};
}

// Downloads the tables, then takes the index lock, installs the required
// modules and runs `place` with the tables, the index and the changes so far.
template <class Place>
Result<fs::path> with_requirements(const Library& library, const Package& package,
                                   const std::string& asker, const Places& places, bool replace,
                                   std::span<const ruvazidiv::TrustedKey> keys, Place&& place) {
    // Every table's own path is checked before anything is downloaded or written.
    for (const PackageFile& f : package.files)
        if (f.role == "table")
            if (auto checked = table_place(places.module_folder, f.path); !checked)
                return rovivev::fail(checked.error());
    // Done before the lock is taken, so a slow download of tables doesn't hold up other threads
    // and processes that need the index.
    auto tables = fetch_tables(library, package.files);
    if (!tables)
        return rovivev::fail(tables.error());
    // Locals are destroyed in reverse order, so `changes`, declared after `lock`, is undone while
    // the lock is still held. Swapped, another process could get at the index in the middle of the
    // undoing.
    IndexLock lock(places.index_file);
    Index index = Index::read(places.index_file);
    Changes changes(places.index_file); // taken back on any failure, under the lock
    if (auto done =
            install_required(library, package, asker, places, index, replace, keys, changes);
        !done)
        return rovivev::fail(done.error());
    // The required modules may have added entries, so `place` gets the index as it stands now. It
    // must end in record(), or nothing is kept.
    return place(*tables, index, changes);
}

// Puts the entry and writes the index; gives the installed path. Only then
// is the install kept.
Result<fs::path> record(Index& index, Installed entry, const Places& places, Changes& changes) {
    fs::path path = entry.path;
    index.put(std::move(entry));
    // If the index can't be written, the files are taken back too, so no newly installed file is
    // left without its entry.
    if (auto written = changes.write_index(index.items, places.index_file); !written)
        return rovivev::fail(written.error());
    changes.keep();
    return path;
}

Result<fs::path> place_patch(const Package& package, std::string_view author_id,
                             const Places& places, std::span<const Table> tables, Index& index,
                             Changes& changes);

Result<fs::path> install_patch(const Library& library, const Package& package,
                               std::string_view author_id, const Places& places, bool replace,
                               std::span<const ruvazidiv::TrustedKey> keys) {
    if (!package.patch)
        return rovivev::fail(Error::unreadable());
    return with_requirements(library, package, "patch", places, replace, keys,
                             [&](std::span<const Table> tables, Index& index, Changes& changes) {
                                 return place_patch(package, author_id, places, tables, index,
                                                    changes);
                             });
}

Result<fs::path> place_patch(const Package& package, std::string_view author_id,
                             const Places& places, std::span<const Table> tables, Index& index,
                             Changes& changes) {
    // Tables come first because the patch text must name the paths they really got. The view of
    // index.items passed here stays valid, since no entry is put before record().
    auto placed = put_tables(tables, package, places.module_folder, index.items, changes);
    if (!placed)
        return rovivev::fail(placed.error());
    auto text = final_text(*package.patch, *placed);
    if (!text)
        return rovivev::fail(text.error());

    // The old file is overwritten only if it's this item's, isn't marked as shared and still has
    // the hash recorded at install. An edited file differs and a deleted one gives no hash, so
    // both lead to a new file instead.
    std::optional<fs::path> target;
    if (const Installed* own = index.by_item(package.item);
        own != nullptr && !own->shared && sha256_of(own->path) == own->sha256)
        target = own->path;
    if (target) {
        if (auto written = changes.write(*target, *text); !written)
            return rovivev::fail(written.error());
    } else {
        // A new file beside whatever is there: the user's copies are never replaced.
        const fs::path folder = places.patch_folder / file_name(package.author, "Unknown artist");
        const std::string base = file_name(package.name, "Patch");
        // For the name "Echo" this tries "Echo.json", "Echo 2.json" and so on to "Echo 999.json",
        // then once more with the process id as the number. write_new gives false for a taken
        // name, which moves on to the next, and an error for a real failure, which ends the
        // install.
        for (int n = 1; n <= 1000 && !target; ++n) {
            std::string name = n == 1     ? base + ".json"
                               : n <= 999 ? base + " " + std::to_string(n) + ".json"
                                          : base + " " + std::to_string(::getpid()) + ".json";
            auto written = changes.write_new(folder / name, *text);
            if (!written)
                return rovivev::fail(written.error());
            if (*written)
                target = folder / name;
        }
        if (!target)
            return rovivev::fail(
                failed_write(folder / (base + ".json"), "every name for the patch is taken"));
    }
    Installed e = entry_of(package, "patch", author_id);
    e.path = *target;
    // The hash is of the text as written, after repointing, not of the published one; otherwise
    // the next install would take an untouched file for an edited one.
    e.sha256 = sha256(*text);
    e.files = std::move(placed->files);
    return record(index, std::move(e), places, changes);
}

Result<fs::path> install_module_package(const Library& library, const Package& package,
                                        std::string_view author_id, const Places& places,
                                        bool replace, std::span<const ruvazidiv::TrustedKey> keys) {
    if (!package.module)
        return rovivev::fail(Error::unreadable());
    // The package becomes a requirement on itself, with its own version as the least one accepted,
    // so it goes down the same road as a module that a patch needs. Asker::itself hands over the
    // package already at hand, so it isn't fetched a second time.
    Requirement r{*package.module, package.item, package.version, package.source_hash};
    IndexLock lock(places.index_file);
    Index index = Index::read(places.index_file);
    Changes changes(places.index_file);
    auto path = install_module(library, r, Asker::itself(package, std::string(author_id)),
                               places.module_folder, index, replace, keys, changes);
    if (!path)
        return path;
    // record() isn't used here: install_module has already put the entry into `index`, and only
    // the writing and keeping are left.
    if (auto written = changes.write_index(index.items, places.index_file); !written)
        return rovivev::fail(written.error());
    changes.keep();
    return path;
}

Result<fs::path> install_bundle(const Library& library, const Package& package,
                                std::string_view author_id, const Places& places, bool replace,
                                std::span<const ruvazidiv::TrustedKey> keys) {
    IndexLock lock(places.index_file);
    Index index = Index::read(places.index_file);
    Changes changes(places.index_file);
    std::vector<std::string> installed;
    bool any = false;
    for (const Requirement& r : package.requirements) {
        // kinds_hold passes over the same ones, so a bundle's other requirements are neither
        // checked nor installed.
        if (!r.module.starts_with("native/"))
            continue;
        auto done = install_module(library, r, Asker::item("bundle"), places.module_folder, index,
                                   replace, keys, changes);
        if (!done) {
            // A module without a build for this platform is skipped, not failed; install_compiled
            // gives this refusal before it stages a file, so nothing needs undoing. With one such
            // among three modules, the other two are installed and the bundle succeeds. Any other
            // error takes back the whole bundle.
            if (done.error().refused_with("no_build"))
                continue;
            return rovivev::fail(done.error());
        }
        any = true;
        if (r.item)
            installed.push_back(*r.item);
    }
    if (!any)
        return rovivev::fail(Error::refused(
            "no_build", "None of " + package.name + "'s modules has a build for " +
                            std::string(ruvazidiv::platform_name(ruvazidiv::platform())) + "."));
    const fs::path native = places.module_folder / "native";
    Installed e = entry_of(package, "bundle", author_id);
    // The entry points at the native folder that all compiled modules share, which is why
    // Installed::is_there accepts a folder for this kind. The modules have their own entries from
    // install_module; `modules` just lists their items.
    e.path = native;
    e.modules = std::move(installed);
    return record(index, std::move(e), places, changes);
}

Result<fs::path> place_composite(const Package& package,
                                 const rovivev::composite::CompositeDef& def,
                                 std::string_view author_id, const Places& places, bool replace,
                                 std::span<const Table> tables, Index& index, Changes& changes);

Result<fs::path> install_composite(const Library& library, const Package& package,
                                   std::string_view author_id, const Places& places, bool replace,
                                   std::span<const ruvazidiv::TrustedKey> keys) {
    if (!package.composite)
        return rovivev::fail(Error::unreadable());
    auto def = rovivev::composite::CompositeDef::from_json(*package.composite);
    // The name becomes a file name in place_composite, so it's accepted only if file_name would
    // leave it as it is. The kind that the definition gives must also be the one the package
    // claims. All of this is settled before a download starts.
    if (!def || def->name.empty() || file_name(def->name, "") != def->name ||
        def->kind() != package.module)
        return rovivev::fail(Error::unreadable());
    return with_requirements(library, package, "module", places, replace, keys,
                             [&](std::span<const Table> tables, Index& index, Changes& changes) {
                                 return place_composite(package, *def, author_id, places, replace,
                                                        tables, index, changes);
                             });
}

Result<fs::path> place_composite(const Package& package,
                                 const rovivev::composite::CompositeDef& def,
                                 std::string_view author_id, const Places& places, bool replace,
                                 std::span<const Table> tables, Index& index, Changes& changes) {
    const fs::path target = places.module_folder / (def.name + ".json");
    bool mine = false; // the file there is the user's, to be kept aside
    if (auto there = read_file(target)) {
        const Installed* own = index.by_item(package.item);
        // The file counts as the library's own copy when this item's entry names this very path
        // and the hash still matches; it's then replaced without asking.
        bool unchanged = own != nullptr && own->kind == "composite" && !own->shared &&
                         same_path(own->path, target) && own->sha256 == sha256(*there);
        auto old = rovivev::composite::CompositeDef::from_json(*there);
        // A file with the same definition is also replaced without asking, even if no entry knows
        // it. What is left, a different definition of the user's or an edited copy, needs
        // `replace`.
        if (!unchanged && !(old && old->same_as(def))) {
            if (!replace)
                return rovivev::fail(Error::refused(
                    "module_clash", "You have a module named " + def.name + " already (" +
                                        named(target) +
                                        "), and it differs from the Community Library's. "
                                        "Replace yours (it's kept as " +
                                        named(target) + ".mine) to install this one."));
            mine = true;
        }
    }
    auto placed = put_tables(tables, package, places.module_folder, index.items, changes);
    if (!placed)
        return rovivev::fail(placed.error());
    auto text = final_text(*package.composite, *placed);
    if (!text)
        return rovivev::fail(text.error());
    // The new definition is on disk before the user's moves aside.
    auto staged = changes.stage(target, *text);
    if (!staged)
        return rovivev::fail(staged.error());
    if (mine)
        if (auto kept = changes.keep_mine(target); !kept)
            return rovivev::fail(kept.error());
    if (auto written = changes.place(*staged); !written)
        return rovivev::fail(written.error());
    Installed e = entry_of(package, "composite", author_id);
    e.name = def.name;
    e.path = target;
    e.sha256 = sha256(*text);
    e.files = std::move(placed->files);
    return record(index, std::move(e), places, changes);
}

} // namespace

Result<std::vector<Table>> fetch_tables(const Library& library,
                                        std::span<const PackageFile> files) {
    std::vector<Table> out;
    for (const PackageFile& f : files) {
        if (f.role != "table")
            continue;
        auto bytes = library.file(f);
        if (!bytes)
            return rovivev::fail(bytes.error());
        out.emplace_back(f, std::move(bytes).value());
    }
    return out;
}

Result<PlacedTables> put_tables(std::span<const Table> tables, const Package& package,
                                const fs::path& modules, std::span<const Installed> entries,
                                Changes& changes) {
    PlacedTables placed;
    const Installed* own = nullptr;
    for (const Installed& e : entries)
        if (e.item == package.item) {
            own = &e;
            break;
        }
    const std::string folder = file_name(package.slug, "item");
    for (const auto& [file, bytes] : tables)
        if (auto checked = table_place(modules, file.path); !checked)
            return rovivev::fail(checked.error());
    for (const auto& [file, bytes] : tables) {
        const std::string base(base_name(file.path));
        // For "drums/kick.wav" in an item with the slug "echo" the order is that path itself, then
        // "echo/kick.wav", "echo-2/kick.wav" and on to "echo-99/kick.wav", 100 places in all. The
        // published path comes first because using it leaves the text unchanged.
        std::vector<std::string> candidates = {file.path, folder + "/" + base};
        for (int n = 2; n <= 99; ++n)
            candidates.push_back(folder + "-" + std::to_string(n) + "/" + base);
        std::optional<std::string> chosen;
        bool write = false;
        for (const std::string& c : candidates) {
            auto place = table_place(modules, c);
            if (!place)
                return rovivev::fail(place.error());
            auto there = sha256_of(*place);
            if (!there) {
                chosen = c;
                write = true;
            } else if (*there == file.sha256) {
                // The same bytes are already there, so the place is taken without a write, and
                // several items can share one file.
                chosen = c;
            } else {
                // A different file may be overwritten only if this item installed it and its hash
                // is still the recorded one; an edited table isn't `ours` any more.
                bool ours = false;
                if (own != nullptr)
                    for (const InstalledFile& f : own->files)
                        ours = ours || (f.path == c && f.sha256 == *there);
                // If another item's entry lists the same path, that item would find the new bytes
                // where it expects its own, so the place is passed over.
                bool others = false;
                for (const Installed& e : entries)
                    if (e.item != package.item)
                        for (const InstalledFile& f : e.files)
                            others = others || f.path == c;
                if (ours && !others) {
                    chosen = c;
                    write = true;
                }
            }
            if (chosen) {
                if (write)
                    if (auto written = changes.write(*place, bytes); !written)
                        return rovivev::fail(written.error());
                break;
            }
        }
        if (!chosen)
            return rovivev::fail(Error::write_failed("no place for the table " + file.path +
                                                     " in the modules folder"));
        // Only tables that moved are listed; an empty list tells final_text to return the text
        // byte for byte as published.
        if (*chosen != file.path)
            placed.changes.emplace_back(file.path, *chosen);
        // The entry gets the place really used, with the table's hash, and the `ours` check of a
        // later install compares both.
        placed.files.push_back({*chosen, file.sha256});
    }
    return placed;
}

Result<fs::path> install_with(const Library& library, const Package& package,
                              std::string_view author_id, const Places& places, bool replace,
                              std::span<const ruvazidiv::TrustedKey> keys) {
    if (auto checked = kinds_hold(package); !checked)
        return rovivev::fail(checked.error());
    if (package.kind == "patch")
        return install_patch(library, package, author_id, places, replace, keys);
    if (package.kind == "faust" || package.kind == "compiled")
        return install_module_package(library, package, author_id, places, replace, keys);
    if (package.kind == "bundle")
        return install_bundle(library, package, author_id, places, replace, keys);
    if (package.kind == "composite")
        return install_composite(library, package, author_id, places, replace, keys);
    return rovivev::fail(Error::refused("not_yet", "This version of Kelvane Rivirav doesn't know "
                                                   "this kind of item. Try updating the plugin."));
}

Result<fs::path> install_with(const Library& library, const Package& package,
                              std::string_view author_id, const Places& places, bool replace) {
    // Has to outlive the call below, which takes only a view of the keys.
    const auto keys = module_keys();
    return install_with(library, package, author_id, places, replace, keys);
}

} // namespace kelplugin::library
