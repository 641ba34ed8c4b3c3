// Knob turns take the short road: the value goes into the patch and straight
// to the playing engine, one undo step per gesture and one keep_edit when the
// pointer is let go.

#include "kelplugin/editor/patch/view.hpp"
#include "kelplugin/patch_files.hpp"

namespace kelplugin::editor::patch {

void PatchView::push_undo(rovivev::patch::Patch snapshot) {
    undo.push_back(std::move(snapshot));
    if (undo.size() > undo_limit)
        undo.pop_front();
    redo.clear();
}

void PatchView::turn_knobs(std::span<const KnobTurn> turns, Shared& shared) {
    if (turns.empty() || !patch)
        return;
    if (!knob_gesture_snapshot) {
        push_undo(*patch);
        knob_gesture_snapshot = true;
    }
    for (const KnobTurn& t : turns) {
        // The patch model reports a stored value, changed or not.
        const std::optional<float> before = patch->param(shown_variation, t.module, t.knob);
        if (!patch->set_param(shown_variation, t.module, t.knob, t.value) ||
            before == std::optional(t.value))
            continue;
        // A full queue drops the turn for the playing engine; the patch keeps
        // it and the next rebuild plays it.
        shared.params.push(ParamEdit{t.module, t.knob, t.value});
        knob_edit_unsaved = true;
        ++edit_count;
    }
}

void PatchView::end_knob_gesture(Shared& shared) {
    knob_gesture_snapshot = false;
    if (knob_edit_unsaved && patch)
        keep_edit(shared, published_seen, *patch);
    knob_edit_unsaved = false;
}

} // namespace kelplugin::editor::patch
