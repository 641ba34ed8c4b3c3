/*
 * Opens the save card for the current patch. It gathers the patch type, the kept file and the
 * library entry for that file, resets the panel with them, and then starts the account check if
 * there is a token. The order matters, because the reset forgets the earlier account state and the
 * new check fills it in later through the panel's poll().
 */
#include "kelplugin/account.hpp"
#include "kelplugin/editor/panels_misc.hpp"
#include "kelplugin/editor/window.hpp"
#include "kelplugin/library/install.hpp"
#include "kelplugin/library/jobs.hpp"

namespace kelplugin::editor {

namespace fs = std::filesystem;

namespace {

// The local index entry installed at the kept file, when it is one.
std::optional<library::Installed> installed_at(const std::optional<PatchFile>& kept,
                                               const std::optional<fs::path>& folder) {
    if (!kept)
        return std::nullopt;
    const fs::path path(kept->path);
    // A relative path depends on the working directory, so it can't be matched with an index
    // entry.
    if (!path.is_absolute())
        return std::nullopt;
    const auto places = library::Places::current(folder);
    if (!places)
        return std::nullopt;
    for (library::Installed& entry : library::Index::read(places->index_file).items) {
        if (entry.path == path) // fs::path compares part by part
            return std::move(entry);
    }
    return std::nullopt;
}

} // namespace

void open_save(Window& window, Shared& shared, const PatchInfo& info) {
    std::shared_ptr<const rovivev::patch::Patch> published;
    {
        // The lock is held just long enough to copy the pointer; the shared ownership keeps the
        // patch alive after that.
        std::lock_guard guard(shared.published.lock);
        published = shared.published.value.patch;
    }
    const std::optional<PatchFile> kept = shared.kept_file();
    const bool clavias = kept && kept->origin && library::is_clavias(*kept->origin);
    auto& panel = window.save_panel;
    panel.reopen(info.name, published ? published->type : std::string(),
                 installed_at(kept, window.browser.folder), clavias);

    const auto account = account::Account::global();
    // Without a token the reset panel offers a sign-in, so there is no account to ask about.
    if (!account->token()) {
        panel.check.drop(); // an earlier check must not answer for this opening
        return;
    }
    account->refresh();
    panel.check.start([]() -> save_panel::Check { return library::jobs::account_standing(); });
}

} // namespace kelplugin::editor
