#include "rovivev/modules/kel/wavetables.hpp"

#include "modules/kel/files.hpp"
#include "modules/kel/poison.hpp"

#include <algorithm>
#include <mutex>
#include <shared_mutex>

namespace rovivev::modules::kel::wavetables {

namespace {

struct Folder {
    std::shared_mutex lock;
    std::atomic<bool> poisoned{false};
    std::optional<std::filesystem::path> path;
};

Folder& the_folder() {
    static Folder folder;
    return folder;
}

// Entries of a folder; an unreadable folder has none and failing entries are skipped.
template <class F> void each_entry(const std::filesystem::path& dir, F&& f) {
    std::error_code ec;
    std::filesystem::directory_iterator it(dir, ec), end;
    for (; !ec && it != end; it.increment(ec))
        f(*it);
}

} // namespace

void set_folder(std::optional<std::filesystem::path> folder) {
    Folder& f = the_folder();
    std::unique_lock hold(f.lock);
    if (f.poisoned)
        return;
    PoisonOnUnwind guard(f.poisoned);
    f.path = std::move(folder);
}

std::optional<std::filesystem::path> folder() {
    Folder& f = the_folder();
    std::shared_lock hold(f.lock);
    if (f.poisoned)
        return std::nullopt;
    PoisonOnUnwind guard(f.poisoned);
    return f.path;
}

Result<std::filesystem::path, std::string> path_of(std::string_view name) {
    const auto dir = folder();
    if (!dir)
        return fail(std::string("no modules folder"));
    auto path = files::confined(*dir, name);
    if (!path)
        return fail("'" + std::string(name) + "' is not a file of the modules folder");
    return *std::move(path);
}

std::vector<std::string> user_tables() {
    const auto dir = folder();
    if (!dir)
        return {};
    std::vector<std::string> names;
    each_entry(*dir, [&](const std::filesystem::directory_entry& entry) {
        const std::string name = entry.path().filename().string();
        if (!files::valid_utf8(name))
            return;
        std::error_code ec;
        if (entry.is_directory(ec)) {
            each_entry(entry.path(), [&](const std::filesystem::directory_entry& inner) {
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
    for (auto& n : names)
        keyed.emplace_back(files::lower(n), std::move(n));
    std::stable_sort(keyed.begin(), keyed.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    names.clear();
    for (auto& k : keyed)
        names.push_back(std::move(k.second));
    return names;
}

} // namespace rovivev::modules::kel::wavetables
