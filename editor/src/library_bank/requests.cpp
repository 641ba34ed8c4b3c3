/*
 * Starts the bank's background jobs and answers questions about what is installed. Each starter
 * records what it is waiting for and then hands its job copies of the values it needs, so the job
 * doesn't reach into the bank; poll later compares the results with that record. Downloads and
 * removals share one job, and working keeps a second one out. The lookups work on installed_items,
 * which reread fills from the index file.
 */
#include "kelplugin/editor/library_bank.hpp"

#include "kelplugin/editor/search/query.hpp"

#include <algorithm>

namespace kelplugin::editor::library_bank {

namespace jobs = library::jobs;

void LibraryBank::ask(std::string text, std::uint32_t p) {
    // The text is copied here first, because the next statement moves it into the job.
    asking = std::pair{text, p};
    error.reset();
    search_job.start([text = std::move(text), p] { return jobs::patch_search(text, p); });
}

void LibraryBank::select(const std::string& id) {
    // Selecting the same item again keeps its loaded detail and starts no second request.
    if (selected == id)
        return;
    selected = id;
    detail.reset();
    detail_error.reset();
    item_job.start([id] { return jobs::item_detail(id); });
}

void LibraryBank::download(const Shown& item, bool play, bool replace) {
    if (working)
        return;
    working = item.id;
    // poll reads this to word its message if the job dies, as it then has no result to tell a
    // download from a removal.
    removing = false;
    clash.reset();
    work_job.start([id = item.id, author_id = item.author_id, name = item.name, base = base, play,
                    replace]() -> Work {
        return work::Downloaded{id, name, jobs::download_patch(id, author_id, base, replace), play};
    });
}

// Plays at once when the files are there and no newer version is known, otherwise downloads first;
// the path to play then comes from poll. With version 2 installed and 3 known, it downloads.
// Modules can't be played from here, so an up-to-date one gives nothing and a download of one
// doesn't ask to be played.
std::optional<Outcome> LibraryBank::play(const Shown& item) {
    const library::Installed* entry = installed_entry(item.id);
    if (entry && entry->is_there() && !newer(item.id)) {
        if (is_module_kind(item.kind))
            return std::nullopt;
        return outcome::Play{entry->path};
    }
    download(item, !is_module_kind(item.kind), false);
    return std::nullopt;
}

void LibraryBank::remove(const Shown& item) {
    if (working)
        return;
    working = item.id;
    removing = true;
    work_job.start([id = item.id, name = item.name, base = base]() -> Work {
        return work::Removed{name, jobs::remove_item(id, base)};
    });
}

void LibraryBank::opened(std::vector<std::string> ids) {
    // A call during a running request is dropped, not queued.
    if (ids.empty() || latest_job.pending())
        return;
    latest_job.start([ids = std::move(ids)] { return jobs::newest_versions(ids); });
}

std::optional<std::uint32_t> LibraryBank::newer(std::string_view id) const {
    const library::Installed* entry = installed_entry(id);
    if (!entry)
        return std::nullopt;
    auto found = newest.find(std::string(id));
    // Equal versions are no update: 3 installed and 3 known gives nothing, 3 and 4 gives 4.
    if (found == newest.end() || found->second <= entry->version)
        return std::nullopt;
    return found->second;
}

void LibraryBank::reread() {
    auto places = library::Places::current(base);
    // If the places can't be found, the earlier list is kept. Otherwise it is replaced, which ends
    // the life of pointers from installed and installed_entry.
    if (!places)
        return;
    installed_items = library::Index::read(places->index_file).items;
}

std::vector<const library::Installed*> LibraryBank::installed(std::string_view text) const {
    const search::Query query(text);
    std::vector<std::pair<std::string, const library::Installed*>> kept;
    for (const library::Installed& entry : installed_items)
        if (query.matches({entry.name, entry.author}))
            kept.emplace_back(search::lower(entry.name), &entry);
    // Sorted by the lower-case name alone; entries with equal names keep their order from the
    // index, so they don't swap places between frames.
    std::stable_sort(kept.begin(), kept.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<const library::Installed*> out;
    out.reserve(kept.size());
    for (const auto& [key, entry] : kept)
        out.push_back(entry);
    return out;
}

const library::Installed* LibraryBank::installed_entry(std::string_view id) const {
    for (const library::Installed& entry : installed_items)
        if (entry.item == id)
            return &entry;
    return nullptr;
}

} // namespace kelplugin::editor::library_bank
