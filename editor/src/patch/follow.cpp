// Keeping the view in step with the plug-in side at the start of each frame:
// adopting a patch it published, and placing the modules that have no place.

#include "kelplugin/editor/patch/grid.hpp"
#include "kelplugin/editor/patch/view.hpp"

#include <algorithm>

namespace kelplugin::editor::patch {

using rovivev::patch::ModuleInst;
using rovivev::patch::Patch;

namespace {

// Unplaced modules stack in a column until the next would reach below this row.
constexpr unsigned column_rows = 18;
constexpr unsigned last_column = 127;

// Stacks the area's unplaced modules top-down in patch order in the columns
// right of its placed ones.
void place_unplaced(Patch& p, Area area) {
    unsigned column = 0;
    for (const ModuleInst& m : p.modules)
        if (m.area == area && m.pos)
            column = std::max(column, (*m.pos)[0] + 1u);
    column = std::min(column, last_column);
    unsigned row = 0;
    for (ModuleInst& m : p.modules) {
        if (m.area != area || m.pos)
            continue;
        const unsigned height = rows_of(m);
        if (row != 0 && row + height > column_rows) {
            column = std::min(column + 1, last_column);
            row = 0;
        }
        m.set_place(static_cast<std::uint16_t>(column * 17),
                    static_cast<std::uint8_t>(std::min(row, unsigned{rovivev::patch::max_row})));
        row += height + 1;
    }
}

// A drag or menu of the old patch must not act on the new one: the drag ends,
// and what names a module stays only when the module is still there. Cable
// indices name other cables in another patch.
void forget_gone(canvas::State& s, const Patch& next) {
    auto gone = [&](std::uint32_t id) { return next.find(id) == nullptr; };
    s.drag.reset();
    const canvas::MenuTarget& t = s.menu_target;
    const auto* m = t.get<canvas::MenuTarget::Module>();
    const auto* j = t.get<canvas::Jack>();
    const auto* k = t.get<canvas::MenuTarget::Knob>();
    if ((m && gone(m->id)) || (j && gone(j->module)) || (k && gone(k->module)) ||
        t.get<canvas::MenuTarget::Cable>() != nullptr)
        s.menu_target = {};
    if (s.rename && gone(s.rename->module))
        s.rename.reset();
    if (s.expanded && gone(*s.expanded))
        s.expanded.reset();
    for (auto& hover : s.screen_hover)
        if (hover && gone(hover->module))
            hover.reset();
}

bool has_module_in(const Patch& p, Area area) {
    return std::any_of(p.modules.begin(), p.modules.end(),
                       [&](const ModuleInst& m) { return m.area == area; });
}

} // namespace

void PatchView::follow(Shared& shared) {
    std::uint64_t id = 0;
    std::shared_ptr<const Patch> published;
    {
        std::lock_guard guard(shared.published.lock);
        id = shared.published.value.generation;
        published = shared.published.value.patch;
    }
    if (id == published_seen || !published)
        return;

    Patch next = *published;
    place_unplaced(next, Area::voice);
    place_unplaced(next, Area::fx);

    if (!patch || patch->name != next.name) {
        scroll = {};
        const bool voice = has_module_in(next, Area::voice);
        const bool fx = has_module_in(next, Area::fx);
        if (!(voice_shown && voice) && !(fx_shown && fx)) {
            voice_shown = voice_shown || voice;
            fx_shown = fx_shown || fx;
        }
        current_area = fx_shown && fx && !(voice_shown && voice) ? Area::fx : Area::voice;
        fit = Fit::start;
        undo.clear();
        redo.clear();
    }
    if (focused && next.find(*focused) == nullptr)
        focused.reset();
    selected_cable.reset();
    forget_gone(canvas_state, next);
    patch = std::move(next);
    published_seen = id;
    followed.clear();
}

} // namespace kelplugin::editor::patch
