/*
 * Installs one module, Faust source or compiled build, either for its own sake or because another
 * item requires it. install_module checks the name and the requirement and passes on to
 * install_faust or install_compiled. Both look at what is already there: a fitting copy is used,
 * the library's untouched one may be replaced, and a differing file of the user's needs `replace`
 * and is kept aside. Downloads are checked and staged before files are moved. The new entry goes
 * into the caller's Index in memory; the caller holds the index lock, writes the index and keeps
 * `changes`.
 */
#include "kelplugin/files.hpp"
#include "kelplugin/library/modules.hpp"
#include "kelplugin/modules.hpp"

#include "ruvazidiv/interface.hpp"
#include "ruvazidiv/names.hpp"
#include "ruvazidiv/platform.hpp"

namespace kelplugin::library {

namespace {

std::string short_name(std::string_view kind) {
    return std::string(kind.substr(kind.rfind('/') + 1));
}

Installed entry_for(const Requirement& req, std::string kind, std::string name,
                    const Package& package, const Asker& asker) {
    Installed e;
    e.item = req.item.value_or(std::string());
    e.kind = std::move(kind);
    e.name = std::move(name);
    e.slug = package.slug;
    e.page = package.page;
    e.author = package.author;
    // The version of the package really installed, not the least one asked for, so that later
    // requirements are compared with what is there.
    e.version = package.version;
    if (asker.own != nullptr)
        e.author_id = asker.author_id;
    e.module = req.module;
    return e;
}

fs::path signature_of(fs::path library) {
    return library.replace_extension("sig");
}

Result<fs::path> install_faust(const Library& library, const Requirement& req, const Asker& asker,
                               const fs::path& modules, Index& index, bool replace,
                               const std::string& name, Changes& changes) {
    const fs::path target = modules / (name + ".dsp");
    // The library's source is downloaded, checked and on disk before the
    // user's own (`mine`, when replaced) is moved aside for it.
    auto install = [&](const std::optional<fs::path>& mine) -> Result<fs::path> {
        Package fetched;
        if (asker.own == nullptr) {
            auto p = library.package(*req.item, req.min_version);
            if (!p)
                return rovivev::fail(p.error());
            fetched = std::move(p).value();
        }
        const Package& package = asker.own != nullptr ? *asker.own : fetched;
        // What came back must be the very module and source that the requirement names. A package
        // that has moved on to another source is refused here, before anything is staged.
        if (package.module != req.module || package.source_hash != req.source_hash)
            return rovivev::fail(Error::unreadable());
        const PackageFile* source = nullptr;
        for (const PackageFile& f : package.files)
            if (f.role == "source") {
                source = &f;
                break;
            }
        if (source == nullptr)
            return rovivev::fail(Error::unreadable());
        auto bytes = library.file(*source);
        if (!bytes)
            return rovivev::fail(bytes.error());
        auto staged = changes.stage(target, *bytes);
        if (!staged)
            return rovivev::fail(staged.error());
        if (mine)
            if (auto kept = changes.keep_mine(*mine); !kept)
                return rovivev::fail(kept.error());
        if (auto placed = changes.place(*staged); !placed)
            return rovivev::fail(placed.error());
        Installed e = entry_for(req, "faust", name, package, asker);
        e.path = target;
        e.sha256 = sha256(*bytes);
        index.put(std::move(e));
        return target;
    };

    auto present = module_source(modules, req.module);
    if (!present)
        return install(std::nullopt);
    const std::string text = read_file(*present).value_or(std::string());
    const Installed* own = index.by_item(*req.item);
    // The entry speaks for this file only if it's a Faust one and names this path; otherwise the
    // file is treated as the user's.
    if (own != nullptr && !(own->kind == "faust" && same_path(own->path, *present)))
        own = nullptr;
    // Two hashes are in play: faust_hash tells whether the source is the one required, while
    // sha256 tells whether the file has changed since it was recorded.
    if (req.source_hash && *req.source_hash == faust_hash(text)) {
        // A module installed for its own sake must end up in the index even when its source is
        // already there, so its entry is added, or renewed when the version differs. A requirement
        // of another item leaves the index alone, and a shared entry is left as it is.
        if (asker.own != nullptr &&
            (own == nullptr || (!own->shared && own->version != asker.own->version))) {
            Installed e = entry_for(req, "faust", name, *asker.own, asker);
            e.path = *present;
            e.sha256 = sha256(text);
            // An entry made for a file that was already there has no module, and Index::text then
            // leaves that key out; the entry made after a download keeps it.
            e.module.clear();
            index.put(std::move(e));
        }
        return *present;
    }
    if (own == nullptr || sha256(text) != own->sha256) {
        if (!replace) {
            const std::string file = named(*present);
            std::string message =
                asker.own != nullptr
                    ? "You have a Faust module named " + name + " already (" + file +
                          "), and it differs from the Community Library's. Replace yours (it's "
                          "kept as " +
                          file + ".mine) to install this one."
                    : "This " + asker.kind + " needs the Faust module " + name +
                          " from the Community Library, and yours (" + file +
                          ") differs. Replace yours (it's kept as " + file +
                          ".mine) to install the " + asker.kind + ".";
            return rovivev::fail(Error::refused("module_clash", std::move(message)));
        }
        return install(*present);
    }
    // From here on the file is the library's untouched copy, so it's replaced without being kept
    // aside. The requirement is a floor: with version 2 here and 3 required it's fetched anew,
    // while version 4 stays although its source differs from the one named.
    if (own->version < *req.min_version)
        return install(std::nullopt);
    return *present;
}

Result<fs::path> install_compiled(const Library& library, const Requirement& req,
                                  const Asker& asker, const fs::path& modules, Index& index,
                                  bool replace, std::span<const ruvazidiv::TrustedKey> keys,
                                  const std::string& name, Changes& changes) {
    auto split = ruvazidiv::split_native(req.module);
    if (!split)
        return rovivev::fail(Error::unreadable());
    const fs::path native = modules / "native";
    const fs::path folder = native / std::string(split->maker);

    const Installed* own = index.by_item(*req.item);
    // A build that is marked as shared, was edited or is gone no longer counts as the library's; a
    // missing file gives no hash, which can't equal the recorded one.
    if (own != nullptr &&
        (own->kind != "compiled" || own->shared || sha256_of(own->path) != own->sha256))
        own = nullptr;

    Package fetched;
    if (asker.own == nullptr) {
        // An untouched build of version 3 serves a requirement of 2 or 3 without a download. A
        // module installed for its own sake doesn't take this way out and goes through the full
        // install.
        if (own != nullptr && own->version >= *req.min_version)
            return own->path;
        auto p = library.package(*req.item, std::nullopt);
        if (!p)
            return rovivev::fail(p.error());
        fetched = std::move(p).value();
    }
    const Package& package = asker.own != nullptr ? *asker.own : fetched;
    if (package.kind != "compiled" || package.module != req.module)
        return rovivev::fail(Error::unreadable());

    const std::string_view here = ruvazidiv::platform();
    const PackageFile* build = first_file(package.files, "build", here);
    const PackageFile* signature = first_file(package.files, "signature", here);
    // A build can't go in without its signature, so a platform with just one of the two counts as
    // having none. The code "no_build" is more than a label: install_bundle looks for it to skip
    // this module and go on with the next.
    if (build == nullptr || signature == nullptr) {
        std::string others;
        for (const PackageFile& f : package.files)
            if (f.role == "build" && f.platform)
                others += (others.empty() ? "" : " and ") +
                          std::string(ruvazidiv::platform_name(*f.platform));
        return rovivev::fail(Error::refused(
            "no_build", name + " has no build for " + std::string(ruvazidiv::platform_name(here)) +
                            ": it plays on " + (others.empty() ? "no platform" : others) +
                            " only."));
    }
    auto file_name = library_name(build->path);
    if (!file_name)
        return rovivev::fail(Error::unreadable());
    const fs::path target = folder / *file_name;

    auto bytes = library.file(*build);
    if (!bytes)
        return rovivev::fail(bytes.error());
    auto sig_bytes = library.file(*signature);
    if (!sig_bytes)
        return rovivev::fail(sig_bytes.error());
    auto record = ruvazidiv::SignatureFile::from_json(*sig_bytes);
    if (!record)
        return rovivev::fail(Error::unreadable());
    auto trusted = ruvazidiv::verify(
        std::span(reinterpret_cast<const std::uint8_t*>(bytes->data()), bytes->size()), *record,
        keys);
    // verify covers the bytes, and the claim ties them to this module. Without the second test a
    // properly signed build of one module could be installed under another's name.
    if (!trusted || record->claims.module != req.module)
        return rovivev::fail(Error::refused(
            "unsigned_build", name + "'s build isn't signed by the Community Library this plugin "
                                     "trusts, so it wasn't installed. Try updating the plugin."));

    std::vector<fs::path> conflicts;
    std::vector<fs::path> older; // the module's older builds
    if (auto there = sha256_of(target);
        there && *there != build->sha256 && !(own != nullptr && same_path(target, own->path)))
        conflicts.push_back(target);
    if (const auto& notes = module_hosts().native_notes) {
        for (const NativeNote& note : notes()) {
            if (note.kind != req.module)
                continue;
            // The module then sits inside a bundle, not in a file that could be kept aside alone,
            // so this is refused even with `replace`. For "Pack: x" the message names the bundle
            // "Pack".
            if (auto colon = note.file.find(": "); colon != std::string::npos)
                return rovivev::fail(Error::refused(
                    "module_in_bundle",
                    "You have " + name + " in your bundle " + note.file.substr(0, colon) +
                        " already. Take that bundle out of native/ in your modules folder to "
                        "install the Community Library's."));
            const fs::path file = native / note.file;
            std::error_code ec;
            // The target was dealt with above. The inside test matters because joining an absolute
            // path to `native` gives just that absolute path.
            if (same_path(file, target) || !inside(file, native) || !fs::is_regular_file(file, ec))
                continue;
            // The library's own build under another file name is simply replaced; another file for
            // the same module is treated as the user's.
            if (own != nullptr && same_path(file, own->path)) {
                older.push_back(file);
            } else {
                conflicts.push_back(file);
            }
        }
    }
    if (!conflicts.empty()) {
        if (!replace) {
            const std::string file = named(conflicts.front());
            std::string message =
                asker.own != nullptr
                    ? "You have a compiled module " + name + " of your own (" + file +
                          "), and it differs from the Community Library's. Replace yours (it's "
                          "kept as " +
                          file + ".mine) to install this one."
                    : "This " + asker.kind + " needs the compiled module " + name +
                          " from the Community Library, and you have a build of your own (" + file +
                          "). Replace yours (it's kept as " + file + ".mine) to install the " +
                          asker.kind + ".";
            return rovivev::fail(Error::refused("module_clash", std::move(message)));
        }
    }
    // The build and its signature are on disk before anything of the user's moves.
    auto staged_build = changes.stage(target, *bytes);
    if (!staged_build)
        return rovivev::fail(staged_build.error());
    auto staged_signature = changes.stage(signature_of(target), *sig_bytes);
    if (!staged_signature)
        return rovivev::fail(staged_signature.error());
    // Left in place, these would be second builds of the same module. They go before the new files
    // are placed: an old build with the same stem shares the new signature's path, and removing it
    // later would take the new signature away.
    for (const fs::path& file : older) {
        changes.remove(file);
        changes.remove(signature_of(file));
    }
    for (const fs::path& c : conflicts) {
        if (auto kept = changes.keep_mine(c); !kept)
            return rovivev::fail(kept.error());
        changes.remove(signature_of(c));
    }
    if (auto placed = changes.place(*staged_build); !placed)
        return rovivev::fail(placed.error());
    if (auto placed = changes.place(*staged_signature); !placed)
        return rovivev::fail(placed.error());
    Installed e = entry_for(req, "compiled", name, package, asker);
    e.path = target;
    e.sha256 = sha256(*bytes);
    // `own` points into the index's items, so it mustn't be used after this.
    index.put(std::move(e));
    return target;
}

} // namespace

Done check_module_kind(std::string_view kind) {
    // Just these two prefixes have an installer here, and install_module relies on that when it
    // treats whatever isn't native/ as Faust.
    if (!kind.starts_with("faust/") && !kind.starts_with("native/"))
        return rovivev::fail(Error::unreadable());
    if (auto problem = ruvazidiv::module_kind_problem(kind))
        return rovivev::fail(Error::refused(
            "bad_module_name", "Can't install a module from the Community Library: " + *problem));
    return {};
}

Result<fs::path> install_module(const Library& library, const Requirement& requirement,
                                const Asker& asker, const fs::path& modules, Index& index,
                                bool replace, std::span<const ruvazidiv::TrustedKey> keys,
                                Changes& changes) {
    if (auto checked = check_module_kind(requirement.module); !checked)
        return rovivev::fail(checked.error());
    const std::string name = short_name(requirement.module);
    // install_faust and install_compiled dereference both without a test of their own, so this
    // check must stay ahead of them.
    if (!requirement.item || !requirement.min_version)
        return rovivev::fail(
            Error::refused("missing_module", name + " isn't in the Community Library any more."));
    if (requirement.module.starts_with("native/"))
        return install_compiled(library, requirement, asker, modules, index, replace, keys, name,
                                changes);
    return install_faust(library, requirement, asker, modules, index, replace, name, changes);
}

} // namespace kelplugin::library
