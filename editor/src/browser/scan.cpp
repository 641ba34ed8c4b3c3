/*
 * Turns a folder into the browser's sorted list and reads the type, author and format of patches.
 * scan checks the folder, walk gathers files from it and its subfolders, and Meta::read parses
 * each one; scan then tells apart names that clash and sorts. The work uses only its arguments and
 * returns its result whole, so it needs no Browser state while running as a job.
 */
#include "kelplugin/editor/browser.hpp"

#include "kelplugin/editor/search/query.hpp"
#include "kelplugin/factory.hpp"
#include "kelplugin/files.hpp"
#include "kelplugin/library/error.hpp"
#include "rovivev/pch2/pch2.hpp"

#include <algorithm>
#include <map>
#include <system_error>

namespace kelplugin::editor::browser {

namespace fs = std::filesystem;

namespace {

// Folds only ASCII letters, 'A' (65) to 'a' (97). The size test comes first because std::equal
// reads b for the full length of a.
bool ascii_equal(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               auto low = [](char c) {
                   return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c;
               };
               return low(x) == low(y);
           });
}

// The extension without its dot when it is exactly the given four characters.
bool extension_is(const fs::path& path, std::string_view ext) {
    const std::string e = path.extension().string();
    return !e.empty() && ascii_equal(std::string_view(e).substr(1), ext);
}

Format format_of(rovivev::patch::Format f) {
    switch (f) {
    case rovivev::patch::Format::legacy:
        return Format::legacy;
    case rovivev::patch::Format::mixed:
        return Format::mixed;
    case rovivev::patch::Format::modern:
        return Format::modern;
    }
    return Format::none;
}

// The root itself gives an empty text, and bass/old beneath it gives "bass / old". A backslash
// inside a name is treated as a separator too.
std::string folder_text(const fs::path& root, const fs::path& folder) {
    std::error_code ec;
    const fs::path rel = fs::relative(folder, root, ec);
    if (ec || rel == ".")
        return {};
    std::string text;
    for (const fs::path& part : rel) {
        if (!text.empty())
            text += " / ";
        for (char c : library::named(part))
            if (c == '\\')
                text += " / ";
            else
                text += c;
    }
    return text;
}

} // namespace

Meta Meta::of(const rovivev::patch::Patch& patch) {
    // The format the patch states wins; the one worked out from its modules only fills a gap.
    return {patch.type, patch.author, format_of(patch.format.value_or(patch.module_format()))};
}

// A file that can't be read or parsed gives an empty Meta, so walk still lists it, just without
// details.
Meta Meta::read(const fs::path& path) {
    auto bytes = read_file(path);
    if (!bytes)
        return {};
    if (extension_is(path, "pch2")) {
        auto file = rovivev::pch2::read(
            std::span(reinterpret_cast<const std::uint8_t*>(bytes->data()), bytes->size()));
        if (!file)
            return {};
        return {std::string(rovivev::pch2::category_name(file->category)), {}, Format::legacy};
    }
    auto patch = rovivev::patch::Patch::from_json(*bytes);
    if (!patch)
        return {};
    return of(*patch);
}

// Built on the first call and kept. A patch that fails to parse still adds an empty Meta, because
// the panel pairs this list with factory_patches() by index.
std::span<const Meta> factory_meta() {
    static const std::vector<Meta> META = [] {
        std::vector<Meta> out;
        for (const FactoryPatch& f : factory_patches()) {
            auto patch = rovivev::patch::Patch::from_json(f.text);
            out.push_back(patch ? Meta::of(*patch) : Meta{});
        }
        return out;
    }();
    return META;
}

// An error ends only the folder it occurs in and keeps what was found so far. root stays the same
// through the recursion so that folder texts are relative to the top.
void walk(const fs::path& root, const fs::path& folder, int depth, std::vector<Entry>& list) {
    std::error_code ec;
    fs::directory_iterator it(folder, ec);
    if (ec)
        return;
    for (; it != fs::directory_iterator(); it.increment(ec)) {
        if (ec)
            return;
        // The list is shared by all levels, so the limit holds for the whole tree and not for each
        // folder.
        if (list.size() >= most_entries)
            return;
        const fs::path& path = it->path();
        const std::string name = library::named(path);
        std::error_code type_ec;
        // Looks at the link and not its target, so links can be skipped below; following them
        // could lead the walk in circles.
        const fs::file_status status = it->symlink_status(type_ec);
        if (type_ec)
            continue;
        if (!name.empty() && name.front() == '.')
            continue;
        if (fs::is_symlink(status))
            continue;
        if (fs::is_directory(status)) {
            if (depth < deepest)
                walk(root, path, depth + 1, list);
            continue;
        }
        if (!is_patch_file(path))
            continue;
        std::error_code size_ec;
        const std::uintmax_t size = it->file_size(size_ec);
        // Tested before Meta::read, which loads the whole file into memory.
        if (size_ec || size > largest_file)
            continue;
        list.push_back(
            {path, library::named(path.stem()), folder_text(root, folder), Meta::read(path)});
    }
}

Walk scan(const fs::path& folder) {
    std::error_code ec;
    // No list differs from an empty list here: poll takes it to mean the folder is gone.
    if (!fs::is_directory(folder, ec))
        return {folder, std::nullopt};
    std::vector<Entry> found;
    walk(folder, folder, 0, found);
    using Key = std::pair<std::string, std::string>;
    const auto key_of = [](const Entry& e) -> Key {
        return {search::lower(e.folder), search::lower(e.name)};
    };
    // Files of one name in one folder ("cut.json", "cut.pch2") would make
    // rows that read the same: those show their extensions.
    std::map<Key, std::size_t> named;
    // Counting needs a full pass before any renaming, or the first of two clashing files would not
    // know of the second. Case is ignored, so "Cut.json" and "cut.pch2" in one folder count as 2
    // and both show their extensions.
    for (const Entry& e : found)
        ++named[key_of(e)];
    for (Entry& e : found)
        if (named[key_of(e)] > 1)
            e.name = library::named(e.path.filename());
    std::vector<std::pair<Key, std::size_t>> keys;
    keys.reserve(found.size());
    // The keys are made after the renaming, so the order follows the names shown, and once per
    // entry instead of at each comparison. Folder sorts before name, which puts files of the root,
    // with their empty folder text, first.
    for (std::size_t i = 0; i < found.size(); ++i)
        keys.push_back({key_of(found[i]), i});
    std::stable_sort(keys.begin(), keys.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<Entry> sorted;
    sorted.reserve(found.size());
    // Each index occurs once in keys, so no entry is moved from twice.
    for (const auto& k : keys)
        sorted.push_back(std::move(found[k.second]));
    return {folder, std::move(sorted)};
}

} // namespace kelplugin::editor::browser
