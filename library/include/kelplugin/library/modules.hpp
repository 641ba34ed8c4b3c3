#pragma once

// Installing the Faust and compiled modules that items need (or that are
// installed for their own sake), and the questions about which modules a
// patch plays.

#include "kelplugin/library/changes.hpp"
#include "kelplugin/library/client.hpp"
#include "kelplugin/library/index.hpp"

#include "rovivev/composite/composite.hpp"
#include "ruvazidiv/verify.hpp"

#include <filesystem>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>

namespace kelplugin::library {

// Who asks for a module: another item (its kind as the user knows it:
// "patch", "module" or "bundle"), or the module's own package.
struct Asker {
    std::string kind;
    const Package* own = nullptr;
    std::string author_id; // with `own`

    static Asker item(std::string kind) { return {std::move(kind), nullptr, {}}; }
    static Asker itself(const Package& package, std::string author_id) {
        return {{}, &package, std::move(author_id)};
    }
};

// Whether install_module takes the kind: the Unreadable error for a kind that
// is neither faust/ nor native/, the refusal "bad_module_name" for one whose
// names can't be file and folder names inside the modules folder.
Done check_module_kind(std::string_view kind);
// Installs one module into the modules folder and puts its entry into the
// index in memory; gives the module's file. What it writes, moves and deletes
// goes through `changes`. Called with the index lock held.
Result<fs::path> install_module(const Library& library, const Requirement& requirement,
                                const Asker& asker, const fs::path& modules, Index& index,
                                bool replace, std::span<const ruvazidiv::TrustedKey> keys,
                                Changes& changes);

// The source of a Faust module kind, if there is one in the modules folder;
// never a path outside it.
std::optional<fs::path> module_source(const fs::path& modules, std::string_view kind);
// The last "/"-part of a package path when it is a safe library file name.
std::optional<std::string> library_name(std::string_view path);
// The first package file of that role built for that platform.
const PackageFile* first_file(std::span<const PackageFile> files, std::string_view role,
                              std::string_view platform);

// Faust kinds (but the compiled-in ones) and native kinds that modules use,
// following composites 16 levels deep.
void faust_modules_of(std::span<const rovivev::patch::ModuleInst> modules,
                      std::span<const rovivev::composite::CompositeDef> defs, unsigned depth,
                      std::set<std::string>& kinds);
void native_modules_of(std::span<const rovivev::patch::ModuleInst> modules,
                       std::span<const rovivev::composite::CompositeDef> defs, unsigned depth,
                       std::set<std::string>& kinds);
// Whether the patch in the file plays the module kind.
bool plays_module(const fs::path& patch_file, std::string_view kind);

} // namespace kelplugin::library
