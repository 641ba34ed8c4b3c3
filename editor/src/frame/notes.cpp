/*
 * Keeps a patch's notes in step between the editor in the window and the published patch. Typing
 * marks the window's buffer dirty and stamps the time; the sync step waits for a pause in the
 * typing and then writes the text into the patch as an edit. The other way round, a newly
 * published generation replaces the buffer. Warnings about the patch are listed under the editor
 * in the same scroll area.
 */
#include "frame/steps.hpp"

#include "kelplugin/patch_files.hpp"
#include "kelvane_ui/theme/active.hpp"
#include "kelvane_ui/widgets/widgets.hpp"

#include <cmath>
#include <limits>
#include <vector>

namespace kelplugin::editor::steps {

using kelvane_ui::theme::Role;

namespace {
// Serves both as the text editor's id and as the key under which its focus is remembered from
// frame to frame.
const gui::Id notes_id("kelvane-notes");
// Seconds without typing before the buffer goes into the patch, so that a burst of typing isn't
// split into an edit for each letter.
constexpr double pause = 0.6;
} // namespace

void sync_notes(gui::Context& ctx, Shared& shared, Window& w) {
    Notes& n = w.notes;
    {
        std::lock_guard guard(shared.published.lock);
        const auto& published = shared.published.value;
        // A generation not seen yet wins over the buffer. Clearing dirty keeps text typed for the
        // old patch out of the new one.
        if (published.generation != n.seen) {
            n.buffer = published.patch ? published.patch->notes : std::string();
            n.seen = published.generation;
            n.dirty = false;
            return;
        }
    }
    if (!n.dirty)
        return;
    const double now = ctx.input().time;
    // Typed at 10.0 and now 10.2, this asks for a frame in 0.4 s, since without further input none
    // might come to do the writing. Closed notes are written without the wait.
    if (now - n.edited_at < pause && w.settings.notes_open) {
        ctx.request_repaint_after(std::chrono::duration<double>(pause - (now - n.edited_at)));
        return;
    }
    keep_notes(shared, w);
}

void keep_notes(Shared& shared, Window& w) {
    Notes& n = w.notes;
    if (!n.dirty)
        return;
    n.dirty = false;
    const std::string text = n.buffer;
    // The view is brought up to date first, so that the text is compared with the current patch
    // and equal notes make no edit.
    follow(w.patch_view, shared);
    auto& patch = w.patch_view.patch;
    if (!patch || patch->notes == text)
        return;
    patch->notes = text;
    keep_edit(shared, w.patch_view.published_seen, *patch);
    std::lock_guard guard(shared.info.lock);
    shared.info.value.notes = text;
}

void notes_panel(gui::Ui& ui, gui::Rect rect, const PatchInfo& info, Window& w) {
    namespace widgets = kelvane_ui::widgets;
    const gui::Rect inner = widgets::section(ui, rect, "Notes");
    float h = inner.height() - 8;
    if (!info.warnings.empty())
        h /= 2;
    const gui::Rect area{{inner.left() + 4, inner.top() + 2},
                         {inner.right() - 4, inner.bottom() - 2}};
    const float row = ui.ctx().text_size("Ag", gui::FontId::proportional(12)).y;
    // Whole rows only, and at least one however low the panel is: 100 high with rows of 15 gives
    // 6.
    const float rows = std::max(std::floor(h / std::max(row, 1.0f)), 1.0f);
    // Each warning wraps at the width the scroll area leaves it (beside its
    // scroll bar when the warnings need one), 16 apart from the one before.
    const gui::FontId warning_font = gui::FontId::proportional(11);
    std::vector<widgets::Laid> warnings;
    // Returns the height of the whole content and leaves the texts in `warnings`. A warning of
    // three lines of 13 adds 16 + 39 - 13 = 42, the same step the drawing below takes.
    const auto lay_out = [&](float width) {
        warnings.clear();
        float content = rows * row + 8;
        if (!info.warnings.empty())
            content += 10 + 16;
        for (const std::string& warning : info.warnings) {
            warnings.push_back(widgets::lay_out(ui.ctx(), warning, warning_font, width));
            content += 16 + std::max(warnings.back().size.y - warnings.back().line_height, 0.0f);
        }
        return content;
    };
    ui.scroll_area(area, gui::Id("kelvane-notes-scroll"), lay_out, [&](gui::Ui& in) {
        const gui::Rect r = in.max_rect();
        const gui::Rect edit{r.min, {r.right(), r.top() + rows * row + 8}};
        // Whether the editor had the keys in the frame before.
        const bool had = in.ctx().memory().get_temp<bool>(notes_id).value_or(false);
        const gui::Response resp =
            in.text_edit(edit, notes_id, w.notes.buffer,
                         {.hint = "Notes about this patch: click to write",
                          .multiline = true,
                          .font = gui::FontId::proportional(12),
                          .hint_font = gui::FontId::proportional(11),
                          .hint_color = kelvane_ui::theme::color(Role::faint)});
        if (resp.changed) {
            w.notes.dirty = true;
            w.notes.edited_at = in.input().time;
        }
        in.ctx().memory().insert_temp(notes_id, resp.has_focus);
        // Leaving the editor ends the wait: the time since minus infinity exceeds the pause, so
        // the next sync_notes writes at once.
        if (had && !resp.has_focus && w.notes.dirty)
            w.notes.edited_at = -std::numeric_limits<double>::infinity();
        if (info.warnings.empty())
            return;
        // Laid out again at the width really drawn, as the last measuring may have used another.
        lay_out(r.width());
        const gui::Painter p = in.painter();
        float y = edit.bottom() + 10;
        p.text({r.left(), y}, gui::Align2::left_top(),
               std::to_string(info.warnings.size()) + " warnings", warning_font,
               kelvane_ui::theme::color(Role::warning));
        float below = 16; // from the line above to this warning
        for (const widgets::Laid& warning : warnings) {
            y += below;
            widgets::draw(p, {r.left(), y}, warning, kelvane_ui::theme::color(Role::muted));
            below = 16 + std::max(warning.size.y - warning.line_height, 0.0f);
        }
    });
}

} // namespace kelplugin::editor::steps
