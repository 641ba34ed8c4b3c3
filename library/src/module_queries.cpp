/*
 * Answers questions about module kinds and the files behind them: where a kind's source is,
 * whether a path ends in an acceptable library name, which package file suits a platform, and
 * whether a saved patch uses a kind. For the last, plays_module parses the patch and gathers its
 * kinds in two passes over the same walk, kinds_of, each with its own filter.
 */
#include "kelplugin/files.hpp"
#include "kelplugin/library/modules.hpp"
#include "kelplugin/module_kinds.hpp"
#include "kelplugin/modules.hpp"

#include "rovivev/modules/faust/source_hash.hpp"
#include "rovivev/patch/patch.hpp"
#include "ruvazidiv/interface.hpp"

namespace kelplugin::library {

std::optional<fs::path> module_source(const fs::path& modules, std::string_view kind) {
    constexpr std::string_view prefix = "faust/";
    if (!kind.starts_with(prefix))
        return std::nullopt;
    // The host's list comes first because a source's file name need not match its kind. A match
    // outside the modules folder is passed over.
    if (const auto& sources = module_hosts().faust_sources)
        for (const auto& [k, path] : sources())
            if (k == kind && inside(path, modules))
                return path;
    // Only a name that can be a file name of its own becomes one.
    if (ruvazidiv::module_kind_problem(kind))
        return std::nullopt;
    // The fallback goes by name: "faust/echo" becomes echo.dsp in the modules folder, and counts
    // only if that is a regular file.
    fs::path own = modules / (std::string(kind.substr(prefix.size())) + ".dsp");
    std::error_code ec;
    if (fs::is_regular_file(own, ec))
        return own;
    return std::nullopt;
}

std::optional<std::string> library_name(std::string_view path) {
    // Without a slash rfind gives npos, and adding 1 wraps to 0, so the whole path is the name.
    std::string_view name = path.substr(path.rfind('/') + 1);
    std::size_t dot = name.rfind('.');
    // The dot is tested first: an empty name has none and returns before front() would read it.
    if (dot == std::string_view::npos || name.front() == '.' || name.size() > longest_file_name)
        return std::nullopt;
    for (char c : name)
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
              c == ' ' || c == '.' || c == '_' || c == '-'))
            return std::nullopt;
    std::string_view ext = name.substr(dot + 1);
    // Setting bit 0x20 lower-cases an ASCII letter, so "x.SO" passes like "x.so". "x.so.1" fails,
    // as its last extension is "1".
    if (ext.size() != 2 || (ext[0] | 0x20) != 's' || (ext[1] | 0x20) != 'o')
        return std::nullopt;
    return std::string(name);
}

// The first match wins, and a file that names no platform doesn't match. The pointer leads into
// the caller's files and lasts only as long as they do.
const PackageFile* first_file(std::span<const PackageFile> files, std::string_view role,
                              std::string_view platform) {
    for (const PackageFile& f : files)
        if (f.role == role && f.platform && *f.platform == platform)
            return &f;
    return nullptr;
}

void faust_modules_of(std::span<const rovivev::patch::ModuleInst> modules,
                      std::span<const rovivev::composite::CompositeDef> defs, unsigned depth,
                      std::set<std::string>& kinds) {
    kinds_of(modules, defs, depth, kinds, is_script_kind);
}

void native_modules_of(std::span<const rovivev::patch::ModuleInst> modules,
                       std::span<const rovivev::composite::CompositeDef> defs, unsigned depth,
                       std::set<std::string>& kinds) {
    kinds_of(modules, defs, depth, kinds,
             [](std::string_view kind) { return kind.starts_with("native/"); });
}

// A file that can't be read or parsed gives false too, so false doesn't prove that the patch is
// free of the kind.
bool plays_module(const fs::path& patch_file, std::string_view kind) {
    auto text = read_file(patch_file);
    if (!text)
        return false;
    auto patch = rovivev::patch::Patch::from_json(*text);
    if (!patch)
        return false;
    std::set<std::string> kinds;
    faust_modules_of(patch->modules, patch->composites, 0, kinds);
    if (kinds.contains(std::string(kind)))
        return true;
    kinds.clear();
    native_modules_of(patch->modules, patch->composites, 0, kinds);
    return kinds.contains(std::string(kind));
}

} // namespace kelplugin::library
