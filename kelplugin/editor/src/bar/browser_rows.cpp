/*
 * Numbers factory patches and scanned files as one list and finds or loads a patch by its row. The
 * list is built afresh on each call, so a row number holds only until the browser's entries
 * change.
 */
#include "kelplugin/editor/browser_rows.hpp"

#include "kelplugin/factory.hpp"
#include "kelplugin/patch_files.hpp"

namespace kelplugin::editor::browser {

std::vector<Row> list(const Browser& browser) {
    std::vector<Row> rows;
    for (const FactoryPatch& f : factory_patches())
        rows.push_back({std::string(f.name), std::nullopt});
    for (const Entry& e : browser.entries)
        rows.push_back({e.name, e.path});
    return rows;
}

std::optional<std::size_t> current(const Browser& browser, const PatchInfo& playing) {
    const std::vector<Row> rows = list(browser);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const Row& r = rows[i];
        // A playing patch with a path matches file rows only, one without matches factory rows
        // only, so a file named like a factory patch is not mistaken for it.
        const bool same = playing.path ? r.path && *r.path == std::filesystem::path(*playing.path)
                                       : !r.path && r.name == playing.name;
        if (same)
            return i;
    }
    return std::nullopt;
}

Message load_entry(const Browser& browser, std::size_t row, KelParams& params, Shared& shared,
                   host::Gestures& gestures) {
    const std::vector<Row> rows = list(browser);
    if (row >= rows.size())
        return {"No such patch", true};
    // Factory rows come first, so the row is also the factory number: with 14 of them, row 13 is
    // the last and row 14 is entries[0].
    if (!rows[row].path)
        return outcome(load_factory(params, shared, gestures, row));
    return outcome(load_patch(params, shared, gestures, *rows[row].path));
}

void toggle(Browser& browser) {
    browser.open = !browser.open;
    if (browser.open)
        browser.rescan();
}

} // namespace kelplugin::editor::browser
