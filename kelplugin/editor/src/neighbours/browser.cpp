/*
 * Runs the folder walk and the dialogs as background jobs and draws the names found. Jobs get
 * copies of the folder and hand back a value, so they never touch the browser's fields from their
 * own thread. Load and folder dialogs share one task, and neither starts while it is pending.
 */
#include "kelplugin/editor/browser.hpp"

#include "kelplugin/dialogs.hpp"
#include "kelplugin/editor/panels_misc.hpp"
#include "kelplugin/files.hpp"
#include "kelplugin/patch_files.hpp"
#include "kelvane_ui/theme/active.hpp"
#include "kelvane_ui/widgets/widgets.hpp"

#include <algorithm>
#include <system_error>

namespace kelplugin::editor::browser {

namespace fs = std::filesystem;
namespace gui = kelvane_ui::gui;

namespace {

// Only a folder that cannot be opened gives no list; a walk that fails part way keeps what it
// found. Folders without read permission are skipped, not reported as errors.
Walk walk_folder(const fs::path& folder) {
    std::error_code ec;
    fs::recursive_directory_iterator it(folder, fs::directory_options::skip_permission_denied, ec);
    if (ec)
        return {folder, std::nullopt};
    std::vector<Entry> found;
    for (; it != fs::recursive_directory_iterator(); it.increment(ec)) {
        if (ec)
            break;
        if (it->is_regular_file(ec) && is_patch_file(it->path()))
            found.push_back({it->path(), stem_of(it->path().string())});
    }
    // Compares bytes, so "Zap" comes before "acid".
    std::sort(found.begin(), found.end(),
              [](const Entry& a, const Entry& b) { return a.name < b.name; });
    return {folder, std::move(found)};
}

} // namespace

void Browser::rescan() {
    if (!folder) {
        entries.clear();
        return;
    }
    // Only starts the walk: the current entries stay in place meanwhile.
    walk.start([folder = *folder] { return walk_folder(folder); });
}

void Browser::pick_file() {
    if (dialog.pending())
        return;
    dialog.start(
        [start = folder] { return Dialog{dialog::Opened{dialogs::load_patch_job(start)}}; });
}

bool Browser::holds(const fs::path& path) const {
    if (!folder)
        return false;
    // Compares whole path components, not characters: /a/bank holds /a/bank/x but not /a/bank2/x.
    // Nothing is looked up on disk, so links and ".." are not resolved.
    auto [f, p] = std::mismatch(folder->begin(), folder->end(), path.begin(), path.end());
    return f == folder->end();
}

void Browser::show(gui::Ui& ui, gui::Rect rect) {
    namespace widgets = kelvane_ui::widgets;
    const gui::Rect inner = widgets::card(ui, rect.shrink(12), "Patches");
    const gui::Rect choose{{inner.right() - 140, inner.top()}, {inner.right(), inner.top() + 28}};
    if (widgets::button(ui, choose, "Choose Folder…", widgets::ButtonKind::Plain, false,
                        "choose-folder")
            .clicked &&
        !dialog.pending()) {
        dialog.start(
            [start = folder] { return Dialog{dialog::Folder{dialogs::patch_folder_job(start)}}; });
    }
    float y = inner.top() + 40;
    const gui::Painter p = ui.painter().with_clip_rect(inner);
    for (const Entry& e : entries) {
        // Stops at the first row starting below the card; the clip rectangle cuts one that is
        // partly inside.
        if (y > inner.bottom())
            break;
        p.text({inner.left(), y}, gui::Align2::left_top(), e.name, gui::FontId::proportional(12),
               kelvane_ui::theme::color(kelvane_ui::theme::Role::text));
        y += 20;
    }
}

Dialog Browser::save_file(const std::string& suggested, const rovivev::patch::Patch& patch,
                          const std::optional<fs::path>& start) {
    auto path = dialogs::pick_save("Save the patch", suggested, start);
    // No path means no file was chosen, which is kept apart from a failed write.
    if (!path)
        return dialog::Cancelled{};
    std::string text = patch.to_json();
    std::string error;
    if (!write_text(*path, text, &error))
        return dialog::SaveFailed{error};
    // The text goes back with the path, so the caller has exactly what was written without reading
    // the file.
    return dialog::Saved{*path, std::move(text)};
}

} // namespace kelplugin::editor::browser
