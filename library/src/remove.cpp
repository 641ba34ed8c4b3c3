/*
 * Removes an installed item from the disk and from the index. `remove` holds the index lock from
 * the first read to the last write and takes one path for bundles and another for single items.
 * Files go before the index is written, and each file with a recorded digest is deleted only while
 * its content still matches. An error on the way returns before the write, so the index file keeps
 * its entries.
 */
#include "kelplugin/library/remove.hpp"

#include "kelplugin/library/install.hpp"
#include "kelplugin/library/modules.hpp"
#include "moves.hpp"

namespace kelplugin::library {

namespace {

// An entry without a module name gets one from its kind: "echo" becomes "faust/echo" for a Faust
// entry and "native/echo" for any other.
std::string module_kind(const Installed& e) {
    if (!e.module.empty())
        return e.module;
    return (e.kind == "faust" ? "faust/" : "native/") + e.name;
}

// The first installed patch (of the user's own publishing aside) that plays the kind.
const Installed* player(std::span<const Installed> entries, const std::string& kind) {
    for (const Installed& e : entries)
        if (e.kind == "patch" && !e.shared && plays_module(e.path, kind))
            return &e;
    return nullptr;
}

// Deletes the file while it still has the recorded digest: true when deleted.
Result<bool> delete_unchanged(const fs::path& path, const std::string& digest) {
    // A file that is missing, can't be read or was changed gives false, not an error: it stays as
    // it is and the removal goes on.
    auto there = sha256_of(path);
    if (!there || *there != digest)
        return false;
    std::error_code ec;
    // `fs::remove` returns false with no error code when the file has gone in the meantime, so a
    // general I/O error fills in.
    if (!fs::remove(path, ec) || ec)
        return rovivev::fail(
            failed_write(path, ec ? ec : std::make_error_code(std::errc::io_error)));
    return true;
}

void remove_quietly(const fs::path& path) {
    std::error_code ec;
    fs::remove(path, ec); // an emptied folder only: fails harmlessly when not empty
}

// The path comes by value, so only the copy gets the new extension.
fs::path signature_of(fs::path library) {
    return library.replace_extension("sig");
}

Done remove_files(const Places& places, const Index& index, const Installed& e,
                  std::string_view item) {
    auto gone = delete_unchanged(e.path, e.sha256);
    if (!gone)
        return rovivev::fail(gone.error());
    // The signature and the folder are touched only when the file itself was deleted; beside a
    // changed file they stay.
    if (*gone) {
        if (e.kind == "compiled")
            remove_quietly(signature_of(e.path));
        if (inside(e.path.parent_path(), places.patch_folder))
            remove_quietly(e.path.parent_path());
    }
    for (const InstalledFile& f : e.files) {
        // A table that another item lists under the same path stays on disk.
        bool shared_table = false;
        for (const Installed& other : index.items)
            if (other.item != item)
                for (const InstalledFile& of : other.files)
                    shared_table = shared_table || of.path == f.path;
        if (shared_table)
            continue;
        auto place = table_place(places.module_folder, f.path);
        // A recorded path that `table_place` refuses is passed over and doesn't stop the removal.
        if (!place)
            continue;
        auto deleted = delete_unchanged(*place, f.sha256);
        if (!deleted)
            return rovivev::fail(deleted.error());
        // For "a/b.wav" the folder "a" is tried; for "b.wav" the parent would be the modules
        // folder itself.
        if (*deleted && f.path.find('/') != std::string::npos)
            remove_quietly(place->parent_path());
    }
    return {};
}

Done remove_bundle(Index& index, const Installed& bundle) {
    // The bundle's own entry has to go first, or its modules would count as part of another bundle
    // below.
    std::erase_if(index.items, [&](const Installed& e) { return e.item == bundle.item; });
    for (const std::string& m : bundle.modules) {
        bool in_other = false;
        for (const Installed& e : index.items)
            if (e.kind == "bundle")
                for (const std::string& other : e.modules)
                    in_other = in_other || other == m;
        // Looked up afresh for each module, as `erase_if` moves the entries.
        const Installed* x = index.by_item(m);
        if (x == nullptr)
            continue;
        if (in_other || player(index.items, module_kind(*x)) != nullptr)
            continue;
        // A shared entry leaves the index, but its file stays.
        if (!x->shared) {
            auto gone = delete_unchanged(x->path, x->sha256);
            if (!gone)
                return rovivev::fail(gone.error());
            if (*gone)
                remove_quietly(signature_of(x->path));
        }
        std::erase_if(index.items, [&](const Installed& e) { return e.item == m; });
    }
    return {};
}

} // namespace

Done remove(const Places& places, std::string_view item) {
    IndexLock lock(places.index_file);
    Index index = Index::read(places.index_file);
    const Installed* found = index.by_item(item);
    // An item that isn't installed counts as removed.
    if (found == nullptr)
        return {};
    // A copy, since `found` points into the list that is changed below.
    const Installed e = *found;
    if (e.kind == "bundle") {
        if (auto done = remove_bundle(index, e); !done)
            return done;
        return Index::write(index.items, places.index_file);
    }
    if (!e.shared) {
        // This test comes before any file is deleted, so a refusal changes nothing.
        if (e.kind == "faust" || e.kind == "compiled")
            if (const Installed* p = player(index.items, module_kind(e)))
                return rovivev::fail(Error::refused(
                    "module_in_use", p->name + " plays " + e.name + ": remove that patch first."));
        if (auto done = remove_files(places, index, e, item); !done)
            return done;
    }
    std::erase_if(index.items, [&](const Installed& x) { return x.item == item; });
    return Index::write(index.items, places.index_file);
}

} // namespace kelplugin::library
