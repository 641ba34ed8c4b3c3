/*
 * Finds what the samples folder offers: names turned into paths, the WAV files and folders in
 * natural order, and a stamp for telling whether a file or folder has changed. Listing and
 * stamping a folder both go through wav_files(), so they agree on which files count. set_folder(),
 * folder() and path_of() share one setting for the whole process.
 */
#include "rovivev/modules/kel/samples.hpp"

#include "modules/kel/files.hpp"
#include "modules/kel/folder_setting.hpp"
#include "modules/kel/stamp.hpp"

#include <algorithm>

namespace rovivev::modules::kel::samples {

namespace {

FolderSetting& the_folder() {
    static FolderSetting folder;
    return folder;
}

bool is_wav_file(const std::filesystem::directory_entry& e) {
    std::error_code ec;
    // An entry whose type can't be read counts as no file and is left out without an error.
    return e.is_regular_file(ec) && files::wav_extension(e.path().filename().string());
}

// Adds the folders below `dir` (and, while depth < 2, theirs) that hold WAV files.
void walk(const std::filesystem::path& dir, const std::string& prefix, int depth,
          std::vector<Entry>& out) {
    files::each_entry(dir, [&](const std::filesystem::directory_entry& e) {
        std::error_code ec;
        const std::string name = e.path().filename().string();
        // A folder whose name is not valid UTF-8 is left out along with everything below it.
        if (!e.is_directory(ec) || !files::valid_utf8(name))
            return;
        const std::string label = prefix + name;
        const std::size_t count = wav_files(e.path()).size();
        // The count shown stops at max_files, the number of files a load would take from the
        // folder.
        if (count > 0)
            out.push_back({label, std::min<std::uint64_t>(count, max_files), true});
        // list() starts at depth 0, so labels have at most three parts, as in "a/b/c". A folder
        // without WAV files isn't listed but is still searched, and the limit also ends the walk
        // when links form a loop.
        if (depth < 2)
            walk(e.path(), label + "/", depth + 1, out);
    });
}

} // namespace

void set_folder(std::optional<std::filesystem::path> folder) {
    the_folder().set(std::move(folder));
}

std::optional<std::filesystem::path> folder() {
    return the_folder().get();
}

Result<std::filesystem::path, std::string> path_of(std::string_view name) {
    return the_folder().path_of(name, "no samples folder", " is not in the samples folder");
}

std::vector<std::filesystem::path> wav_files(const std::filesystem::path& dir) {
    std::vector<std::pair<std::string, std::filesystem::path>> found;
    files::each_entry(dir, [&](const std::filesystem::directory_entry& e) {
        if (is_wav_file(e))
            found.emplace_back(e.path().filename().string(), e.path());
    });
    // The names were made once in the loop above, so the sort needn't build a string for each
    // comparison.
    std::stable_sort(found.begin(), found.end(), [](const auto& a, const auto& b) {
        return natural(a.first, b.first) == std::strong_ordering::less;
    });
    std::vector<std::filesystem::path> out;
    out.reserve(found.size());
    for (auto& f : found)
        out.push_back(std::move(f.second));
    return out;
}

std::vector<Entry> list() {
    const auto dir = folder();
    if (!dir)
        return {};
    std::vector<Entry> out;
    for (const auto& file : wav_files(*dir)) {
        const std::string name = file.filename().string();
        if (files::valid_utf8(name))
            out.push_back({name, 1, false});
    }
    // Folders are added after the files; the sort below mixes the two into one order.
    walk(*dir, "", 0, out);
    std::stable_sort(out.begin(), out.end(), [](const Entry& a, const Entry& b) {
        return natural(a.name, b.name) == std::strong_ordering::less;
    });
    return out;
}

std::optional<Stamp> stamp_of(const std::filesystem::path& path) {
    std::error_code ec;
    const auto status = std::filesystem::status(path, ec);
    if (ec)
        return std::nullopt;
    // A file that vanishes between the listing and this look gives none and simply drops out of
    // the folder's stamp.
    auto triple = [](const std::filesystem::path& p) -> std::optional<StampFile> {
        const auto state = file_state(p);
        if (!state)
            return std::nullopt;
        return StampFile{p.filename().string(), state->size, state->time};
    };
    if (std::filesystem::is_directory(status)) {
        // A folder that exists but has no WAV files gets an empty stamp, not none; none is kept
        // for paths that are missing, unreadable or of another kind.
        Stamp stamp;
        for (const auto& file : wav_files(path))
            if (auto t = triple(file))
                stamp.push_back(*std::move(t));
        return stamp;
    }
    if (std::filesystem::is_regular_file(status)) {
        if (auto t = triple(path))
            return Stamp{*std::move(t)};
    }
    return std::nullopt;
}

} // namespace rovivev::modules::kel::samples
