/*
 * Takes a patch from the save card to a file and, if asked, on to the Community Library. The save
 * card writes its values into the patch and starts the file dialog, leaving the publishing choice
 * in the window; once the dialog reports the file as saved, that choice becomes a share job. The
 * publishing step picks the job up, runs it on a task and collects the answer in a later frame.
 * The share card shows the progress, the error or the published page.
 */
#include "frame/steps.hpp"

#include "kelplugin/editor/publish_picture.hpp"
#include "kelplugin/opener.hpp"
#include "kelplugin/patch_files.hpp"
#include "kelplugin/servers.hpp"
#include "kelplugin/text.hpp"
#include "kelvane_ui/theme/active.hpp"
#include "kelvane_ui/widgets/widgets.hpp"

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

namespace kelplugin::editor::steps {

using kelvane_ui::theme::Role;
namespace widgets = kelvane_ui::widgets;

void publish(gui::Context&, KelParams&, Shared& shared, Window& w) {
    // The answer of a finished task is collected before a new job can clear the result. It opens
    // the card again even if it was closed in the meantime.
    if (auto answer = w.share_card.task.take()) {
        if (*answer)
            w.share_card.result = answer->value();
        else
            w.share_card.result = answer->error().text();
        w.share_card.open = true;
    }
    if (!w.share_job)
        return;
    library::ShareJob job = std::move(*w.share_job);
    // Taken out of the window, so that the next frame doesn't start the same job again.
    w.share_job.reset();
    if (auto kept = shared.kept_file(); kept && kept->origin)
        job.origin = kept->origin;

    auto& card = w.share_card;
    card.title = stem_of(job.path.string());
    card.open = true;
    // Without a result the card shows the progress text, until the task's answer is taken above.
    card.result.reset();
    card.new_version = job.choice.new_version();
    {
        // The progress is shared with the task's thread, so both the writing here and the reading
        // in share_card go through its lock.
        std::lock_guard guard(card.progress->lock);
        card.progress->text = "Publishing “" + card.title + "”…";
    }
    // The picture takes a while to draw: it is drawn on the task's thread, so
    // the host's message thread, which runs the frames, never waits for it. It
    // takes the window's look as it is now.
    card.task.start([folder = w.settings.user_patch_dir, job = std::move(job),
                     progress = card.progress, params = w.params, shared = w.shared,
                     layout = w.settings.layout, look = kelvane_ui::theme::current()]() mutable {
        if (params && shared)
            job.picture = publishing_picture(*params, *shared, layout, look);
        return share_card::ShareCard::start(folder, job, *progress);
    });
}

// The two parts are joined as they stand, so the page's leading slash is what divides them:
// "/items/7" is accepted, while "items/7", "//items/7" and an empty page give no address.
std::optional<std::string> page_address(std::string_view store, std::string_view page) {
    if (page.size() < 1 || page[0] != '/' || (page.size() > 1 && page[1] == '/') ||
        text::has_space_or_control(page))
        return std::nullopt;
    return std::string(store) + std::string(page);
}

// For a title of Drift and version 3 this gives “Drift” with "Version 3 of" before it when a new
// version was published, and the title alone otherwise.
std::string published_line(const share_card::ShareCard& card, const library::SharedItem& item) {
    const std::string q = "“" + card.title + "”";
    const std::string name =
        card.new_version ? "Version " + std::to_string(item.version) + " of " + q : q;
    return name + " is in the Community Library.";
}

void save_card(gui::Ui& ui, Shared& shared, Window& w, bool escape) {
    if (escape)
        w.save_panel.open = false;
    // Only the pointer is copied under the lock. It keeps the patch alive while the card is drawn
    // without holding up other users of the lock.
    std::shared_ptr<const rovivev::patch::Patch> published;
    {
        std::lock_guard guard(shared.published.lock);
        published = shared.published.value.patch;
    }
    auto request = w.save_panel.show(ui, published.get());
    if (!request)
        return;
    if (std::holds_alternative<save_panel::request::SignIn>(*request)) {
        start_sign_in(w);
        return;
    }
    auto& save = std::get<save_panel::request::Save>(*request);
    // The card's values become the patch's without an undo step.
    follow(w.patch_view, shared);
    if (auto& patch = w.patch_view.patch) {
        patch->name = save.name;
        patch->type = save.type;
        patch->author = save.author;
        patch->format = patch->module_format();
        keep_edit(shared, w.patch_view.published_seen, *patch);
    }
    // With a dialog still open no second one starts, and the pending choice stays the one that
    // belongs to that dialog. The patch has taken the card's values by then.
    if (w.browser.dialog.pending())
        return;
    // Kept until the dialog reports back: DialogResult turns it into a share job after a save and
    // drops it when the save fails or is cancelled. Empty means saving without publishing.
    w.pending_share = std::move(save.publish);
    {
        // Read again, because the pointer fetched above dates from before the edit; the file
        // should hold the values just kept.
        std::lock_guard guard(shared.published.lock);
        published = shared.published.value.patch;
    }
    // The dialog's task gets its own copy, so later edits don't reach the file being saved.
    rovivev::patch::Patch copy = published ? *published : rovivev::patch::Patch{};
    w.browser.dialog.start([owner = w.browser.dialog_owner.share(), name = save.name + ".json",
                            patch = std::move(copy), start = w.browser.folder] {
        return browser::Browser::save_file(*owner, name, patch, start);
    });
}

void share_card(gui::Ui& ui, Window& w, bool escape) {
    auto& card = w.share_card;
    if (escape)
        card.open = false;
    const std::string q = "“" + card.title + "”";
    // The card's texts, laid out at its inner width; it grows to hold them.
    constexpr float card_width = 480;
    const float width = card_width - 48;
    struct Text {
        widgets::Laid laid;
        Role role;
    };
    std::vector<Text> texts;
    auto text = [&](std::string_view t, float size, Role role) {
        texts.push_back(
            {widgets::lay_out(ui.ctx(), t, gui::FontId::proportional(size), width), role});
    };
    std::optional<std::string> address;
    // The result decides the card: none yet means still running, a string is the error, and an
    // item is the published patch.
    if (!card.result) {
        std::string progress;
        {
            std::lock_guard guard(card.progress->lock);
            progress = card.progress->text;
        }
        text(progress, 13, Role::text);
        text("It's saved; this goes on if you close the card.", 11, Role::faint);
        // The task's thread changes the text without asking for a frame here, so the card looks
        // again ten times a second.
        ui.ctx().request_repaint_after(std::chrono::duration<double>(0.1));
    } else if (const auto* error = std::get_if<std::string>(&*card.result)) {
        text(q + " is saved, but not published:", 13, Role::text);
        text(*error, 11, Role::error);
    } else {
        const auto& item = std::get<library::SharedItem>(*card.result);
        text(published_line(card, item), 13, Role::text);
        address = page_address(account::store_url(), item.item.page);
        if (address) {
            const auto scheme = address->find("://");
            // Shown without its scheme, whose "://" is three characters long; the button below
            // still opens the full address.
            text(scheme == std::string::npos ? *address : address->substr(scheme + 3), 11,
                 Role::accent_soft);
        }
        text("Add a description and tags on its page.", 11, Role::faint);
    }
    float needed = 6 + 28; // above the texts, and the buttons' row
    for (const Text& t : texts)
        needed += t.laid.size.y + 8;
    // Texts 16 and 14 high need 34 + 24 + 22 = 80, and 46 + 80 + 20 = 146 stays at the least
    // height of 214. An error 150 high in place of the second gives 282.
    const float height = std::max(214.0f, 46 + needed + 20);

    gui::Ui area = card_area(ui, "share", ui.max_rect());
    const gui::Rect rect = widgets::card_rect(area, ui.max_rect(), "share", {card_width, height});
    const gui::Rect inner = widgets::card(area, rect, "Publish to the Community Library");
    const gui::Painter p = area.painter();
    float y = inner.top() + 6;
    for (const Text& t : texts)
        y +=
            widgets::draw(p, {inner.left(), y}, t.laid, kelvane_ui::theme::color(t.role)).height() +
            8;
    if (address) {
        // The 170 wide button stands 8 to the left of the 80 wide Close button, hence the 88.
        const gui::Rect view{{inner.right() - 80 - 8 - 170, inner.bottom() - 28},
                             {inner.right() - 88, inner.bottom()}};
        if (widgets::button(area, view, "View on " + std::string(servers::site),
                            widgets::ButtonKind::Accent, false, "share-page")
                .clicked) {
            about::open_url(*address);
            card.open = false;
        }
    }
    const gui::Rect close{{inner.right() - 80, inner.bottom() - 28}, inner.max};
    if (widgets::button(area, close, "Close", widgets::ButtonKind::Plain, false, "share-close")
            .clicked)
        card.open = false;
}

} // namespace kelplugin::editor::steps
