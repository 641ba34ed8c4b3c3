/*
 * Keeps the modules folder, resolves names against it and lists the table files in it. The setting
 * is one object shared by all callers, so set_folder changes what later calls of path_of,
 * user_bank and user_tables see.
 */
#include "rovivev/modules/kel/wavetables.hpp"

#include "modules/kel/files.hpp"
#include "modules/kel/folder_setting.hpp"

#include <algorithm>

namespace rovivev::modules::kel::wavetables {

namespace {

FolderSetting& the_folder() {
    static FolderSetting folder;
    return folder;
}

} // namespace

void set_folder(std::optional<std::filesystem::path> folder) {
    the_folder().set(std::move(folder));
}

std::optional<std::filesystem::path> folder() {
    return the_folder().get();
}

Result<std::filesystem::path, std::string> path_of(std::string_view name) {
    return the_folder().path_of(name, "no modules folder", " is not a file of the modules folder");
}

std::vector<std::string> user_tables() {
    // A copy, so a set_folder call during the listing does not change which folder is read.
    const auto dir = folder();
    if (!dir)
        return {};
    std::vector<std::string> names;
    files::each_entry(*dir, [&](const std::filesystem::directory_entry& entry) {
        const std::string name = entry.path().filename().string();
        if (!files::valid_utf8(name))
            return;
        std::error_code ec;
        if (entry.is_directory(ec)) {
            // Subfolders are searched one level deep, and their files are listed as folder/file
            // with a slash.
            files::each_entry(entry.path(), [&](const std::filesystem::directory_entry& inner) {
                const std::string file = inner.path().filename().string();
                std::error_code inner_ec;
                if (files::valid_utf8(file) && inner.is_regular_file(inner_ec) &&
                    files::wav_extension(file))
                    names.push_back(name + "/" + file);
            });
        } else if (files::wav_extension(name)) {
            names.push_back(name);
        }
    });
    std::vector<std::pair<std::string, std::string>> keyed;
    keyed.reserve(names.size());
    // std::move is only a cast here; n is emptied when the pair is built, after lower has read it.
    for (auto& n : names)
        keyed.emplace_back(files::lower(n), std::move(n));
    // Names that differ only in case keep the order the folder listing gave.
    std::stable_sort(keyed.begin(), keyed.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    names.clear();
    for (auto& k : keyed)
        names.push_back(std::move(k.second));
    return names;
}

} // namespace rovivev::modules::kel::wavetables
