/*
 * Turns one user action into a change of the view's patch. Learning, arranging and amounts still
 * being dragged are dealt with first and return early without an undo step. Other actions either
 * swap whole patches between the undo and redo stacks or run on a copy that replaces the patch on
 * success. Both paths then meet in one cleanup that drops references to vanished modules, counts
 * the edit and hands the patch to keep_edit.
 */
#include "kelplugin/editor/patch/cables.hpp"
#include "kelplugin/editor/patch/view.hpp"
#include "operate.hpp"

#include "kelplugin/patch_files.hpp"

#include <algorithm>
#include <utility>

namespace kelplugin::editor::patch {

using rovivev::patch::Patch;

std::string status_text(std::string_view text) {
    std::string s(text);
    // Only an ASCII first letter is raised, so "no room" becomes "No room." and an empty text
    // becomes just ".".
    if (!s.empty() && s[0] >= 'a' && s[0] <= 'z')
        s[0] = static_cast<char>(s[0] - 'a' + 'A');
    s += '.';
    return s;
}

namespace {

// Tells the playing engine a dragged amount without touching the patch.
void send_live(const Patch& p, std::span<const std::uint64_t> cables, float amount,
               Shared& shared) {
    for (std::uint64_t i : cables)
        if (auto edit = live_amount(p, i, amount))
            shared.amounts.push(*edit);
}

std::optional<std::string> text_of(const Patch& p, std::uint32_t id) {
    const rovivev::patch::ModuleInst* m = p.find(id);
    // A missing module and a module without text look the same to the caller.
    return m != nullptr ? m->text : std::nullopt;
}

std::string swap_message(std::uint64_t dropped) {
    if (dropped == 1)
        return "A cable had no jack to go to and was removed.";
    return std::to_string(dropped) + " cables had no jack to go to and were removed.";
}

} // namespace

void PatchView::apply(Action action, Shared& shared, double now) {
    Action::Kind& kind = action.kind;
    if (auto* a = std::get_if<Action::LearnTarget>(&kind)) {
        learning = std::move(a->target);
        // Remembers the value at the start, so that a later change of learned_cc can be told from
        // an old one.
        learning_since = shared.learned_cc.load(std::memory_order_relaxed);
        return;
    }
    if (auto* a = std::get_if<Action::Arrange>(&kind)) {
        start_arranging(a->module);
        return;
    }
    // Amounts that aren't final go to the engine only; the final one falls through and becomes an
    // ordinary edit.
    if (auto* a = std::get_if<Action::Amount>(&kind); a != nullptr && !a->final) {
        if (patch)
            send_live(*patch, std::span(&a->cable, 1), a->amount, shared);
        return;
    }
    if (auto* a = std::get_if<Action::SharedAmount>(&kind); a != nullptr && !a->final) {
        if (patch)
            send_live(*patch, sharing(patch->cables, a->cable), a->amount, shared);
        return;
    }
    if (!patch)
        return;

    // Decided while the patch still holds its state before the edit.
    const bool rebuild = wants_rebuild(*patch, kind);
    std::vector<std::pair<std::uint32_t, std::optional<std::string>>> noted;
    // These texts are compared after the edit to find followed modules whose text it changed.
    for (std::uint32_t id : followed)
        noted.emplace_back(id, text_of(*patch, id));

    std::optional<std::uint64_t> moved_cable;
    const bool undoing = std::holds_alternative<Action::Undo>(kind);
    if (undoing || std::holds_alternative<Action::Redo>(kind)) {
        std::deque<Patch>& from = undoing ? undo : redo;
        std::deque<Patch>& to = undoing ? redo : undo;
        if (from.empty())
            return;
        // The current patch must be saved on the opposite stack before it is overwritten.
        to.push_back(std::move(*patch));
        patch = std::move(from.back());
        from.pop_back();
    } else {
        // Working on a copy leaves the patch untouched when operate yields no edit; its message is
        // shown even then.
        Patch next = *patch;
        Outcome out = operate(next, kind, shown_variation, shared);
        if (out.message)
            status = Status{status_text(*out.message), now};
        if (!out.edit)
            return;
        push_undo(std::move(*patch));
        patch = std::move(next);
        // This replaces any message set above.
        if (out.dropped_cables && *out.dropped_cables > 0)
            status = Status{swap_message(*out.dropped_cables), now};
        if (out.selection)
            selection = std::move(*out.selection);
        if (out.focused)
            focused = *out.focused;
        if (out.current_area)
            current_area = *out.current_area;
        if (out.close_add_menu)
            add_menu_open = false;
        if (out.follow &&
            std::find(followed.begin(), followed.end(), *out.follow) == followed.end())
            followed.push_back(*out.follow);
        moved_cable = out.moved_cable;
    }

    if (focused && patch->find(*focused) == nullptr)
        focused.reset();
    // Undo, redo or a deletion may have removed modules that are still selected.
    std::erase_if(selection, [&](std::uint32_t id) { return patch->find(id) == nullptr; });
    // Live typing keeps a module followed; a text changed in another way ends it. A module first
    // followed by this edit isn't in the noted list, so it stays.
    if (!std::holds_alternative<Action::SetTextLive>(kind))
        for (const auto& [id, text] : noted)
            if (text_of(*patch, id) != text)
                std::erase(followed, id);
    // Cable indices may have shifted, so the selection is cleared unless the edit reports a moved
    // cable.
    selected_cable = moved_cable;
    ++edit_count;
    if (rebuild)
        rebuild_wanted = true;
    keep_edit(shared, published_seen, *patch);
}

} // namespace kelplugin::editor::patch
