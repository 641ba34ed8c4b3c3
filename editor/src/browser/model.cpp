/*
 * Moves the browser's state along between drawings: it starts folder scans and file dialogs as
 * jobs, and poll collects a finished scan, loads what the panel picked and handles what the patch
 * bank reports. Rows share one numbering throughout, factory patches first and the folder's files
 * from factory_count on. The panel leaves its wishes in picked and said, and load_picked empties
 * them.
 */
#include "kelplugin/editor/browser.hpp"

#include "frame/steps.hpp"
#include "kelplugin/dialogs.hpp"
#include "kelplugin/factory.hpp"
#include "kelplugin/library/index.hpp"
#include "kelplugin/patch_files.hpp"

#include <algorithm>

namespace kelplugin::editor::browser {

namespace fs = std::filesystem;

// Without a folder the list empties at once. Otherwise the job gets its own copy of the path, and
// the old entries stay until poll takes the result.
void Browser::rescan() {
    if (!folder) {
        entries.clear();
        scanned.reset();
        return;
    }
    walk.start([folder = *folder] { return scan(folder); });
}

// Closing only flips the flag. Opening takes the folder from the settings first, because both
// rescan and the bank's base are set from it.
void Browser::toggle(const settings::Settings& settings) {
    open = !open;
    if (!open)
        return;
    folder = settings.user_patch_dir;
    rescan();
    bank.base = folder;
    bank.reread();
    // Skipped while the latest job is pending or when nothing is installed.
    if (!bank.installed_items.empty() && !bank.latest_job.pending()) {
        std::vector<std::string> ids;
        for (const library::Installed& entry : bank.installed_items)
            ids.push_back(entry.item);
        bank.opened(std::move(ids));
    }
    focus_search = true;
}

namespace {

// The dialog's answer as the outcome `To`, or the notice that none could open.
template <class To> Dialog answered(dialogs::Picked picked) {
    // Tells a dialog that could not open from one that was cancelled: the latter still yields To,
    // with an empty path.
    if (!picked.shown)
        return dialog::NoDialog{};
    return To{std::move(picked.path)};
}

} // namespace

// Shares one job slot with choose_folder, so while either dialog is pending a further request for
// either is dropped.
void Browser::pick_file() {
    if (dialog.pending())
        return;
    dialog.start([owner = dialog_owner.share(), start = folder] {
        return answered<dialog::Opened>(dialogs::load_patch_job(*owner, start));
    });
}

void Browser::choose_folder() {
    if (dialog.pending())
        return;
    dialog.start([owner = dialog_owner.share(), start = folder] {
        return answered<dialog::Folder>(dialogs::patch_folder_job(*owner, start));
    });
}

// Returns true only when the bank had an outcome; a finished scan or a loaded pick does not count.
// If both a pick and the bank have a message in one call, the bank's replaces the pick's.
bool Browser::poll(Editor& editor, std::optional<Message>& status) {
    if (auto result = walk.take()) {
        // No entries at all means the folder could not be listed, while an empty folder gives an
        // empty list with listed true. The panel words the two differently.
        scanned = result->folder;
        listed = result->entries.has_value();
        entries = result->entries ? std::move(*result->entries) : std::vector<Entry>{};
    }
    if (auto picked_now = load_picked(editor))
        status = std::move(*picked_now);
    auto outcome_now = bank.poll();
    if (!outcome_now)
        return false;
    if (auto* s = std::get_if<library_bank::outcome::Status>(&*outcome_now)) {
        rescan();
        status = Message{s->text, s->failed};
    } else {
        const fs::path& path = std::get<library_bank::outcome::Play>(*outcome_now).path;
        if (holds(path))
            rescan();
        status = outcome(load_patch(editor.params, editor.shared, editor.gestures, path));
    }
    return true;
}

std::vector<Row> Browser::list(std::size_t n) {
    std::vector<Row> rows;
    rows.reserve(factory_count + n);
    for (std::size_t i = 0; i < factory_count; ++i)
        rows.push_back({Row::Kind::factory, i});
    for (std::size_t j = 0; j < n; ++j)
        rows.push_back({Row::Kind::file, j});
    return rows;
}

// With a path the name is ignored, so a file named like a factory patch marks its own row. Without
// one, the first factory patch of that name is taken.
std::optional<std::size_t> Browser::current(std::string_view name,
                                            const std::optional<fs::path>& path) const {
    if (!path) {
        const auto table = factory_patches();
        for (std::size_t i = 0; i < table.size(); ++i)
            if (table[i].name == name)
                return i;
        return std::nullopt;
    }
    for (std::size_t j = 0; j < entries.size(); ++j)
        if (library::same_path(entries[j].path, *path))
            return factory_count + j;
    return std::nullopt;
}

// Row factory_count + 3 is entries[3]. The bounds check matters because a scan may have put in a
// shorter list since the row was picked.
Message Browser::load_entry(std::size_t row, Editor& editor) {
    if (row < factory_count)
        return outcome(load_factory(editor.params, editor.shared, editor.gestures, row));
    if (row - factory_count < entries.size())
        return outcome(load_patch(editor.params, editor.shared, editor.gestures,
                                  entries[row - factory_count].path));
    return {"No such patch", true};
}

// A waiting message goes first and leaves any pick for the next call.
std::optional<Message> Browser::load_picked(Editor& editor) {
    if (said) {
        std::optional<Message> out = std::move(said);
        // A moved-from optional still holds a value, so without the reset the message would come
        // back on each call.
        said.reset();
        return out;
    }
    if (!picked)
        return std::nullopt;
    Pick pick = std::move(*picked);
    picked.reset();
    if (const auto* row = std::get_if<std::size_t>(&pick))
        return load_entry(*row, editor);
    const fs::path& path = std::get<fs::path>(pick);
    if (holds(path))
        rescan();
    return outcome(load_patch(editor.params, editor.shared, editor.gestures, path));
}

bool Browser::holds(const fs::path& path) const {
    return folder && library::inside(path, *folder);
}

// Takes the patch by value, so the rename below leaves the caller's patch alone.
Dialog Browser::save_file(dialogs::Owner& owner, const std::string& suggested,
                          rovivev::patch::Patch patch, const std::optional<fs::path>& start) {
    const dialogs::Picked picked =
        dialogs::pick_save(owner, "Save the patch", suggested, start, {{"Patches", {"json"}}});
    if (!picked.shown)
        return dialog::NoDialog{};
    const auto& path = picked.path;
    if (!path)
        return dialog::Cancelled{};
    // The file's name wins over the card's: the patch is called what it is saved as.
    patch.name = stem_of(path->string());
    std::string text = patch.to_json();
    std::string error;
    if (!steps::write_over(*path, text, error))
        return dialog::SaveFailed{error};
    // Reached only after the write succeeded, and carries the very text that was written.
    return dialog::Saved{*path, std::move(text)};
}

} // namespace kelplugin::editor::browser
