// The canvas's context menu: what it offers for the spot, module, jack, knob
// ring or cable it was opened on, and the requests it leaves for after it.

#include "frame.hpp"

#include "kelplugin/editor/canvas/offered.hpp"
#include "kelplugin/editor/canvas/paint.hpp"
#include "kelplugin/editor/module_options/section.hpp"
#include "kelplugin/editor/patch/add_menu.hpp"
#include "kelplugin/editor/patch/clipboard.hpp"
#include "kelplugin/editor/patch/knob_menu.hpp"
#include "kelplugin/editor/patch/titles.hpp"

#include "rovivev/composite/composite.hpp"

#include <algorithm>

namespace kelplugin::editor::canvas {

using patch::Action;
using rovivev::patch::Patch;

namespace {

// Filled while the menu is drawn and carried out by context_menu once the entries are done. Only
// the request to make a module leaves this file, as the return value.
struct Requests {
    std::optional<std::vector<std::uint32_t>> copy;
    bool cut = false;
    std::optional<std::vector<std::uint32_t>> duplicate;
    std::optional<std::vector<std::uint32_t>> make_module;
    bool open_browser = false;
};

// Offers the composites of the folder and of the patch alike. A true result from the add menu is
// only noted here; context_menu opens the browser.
void add_modules(Frame& f, gui::Ui& menu, Cell cell, Requests& r) {
    const auto defs = patch::offered(f.state().folder, &f.patch);
    if (patch::add_menu(menu, f.area, cell, defs, f.actions))
        r.open_browser = true;
}

// The paste entry and its separator appear only when the clipboard holds something. Pasting and
// adding find their cells by different functions from the same spot.
void spot_menu(Frame& f, gui::Ui& menu, const MenuTarget::Spot& s, Requests& r) {
    if (auto clip = patch::clipboard()) {
        const std::size_t n = clip->patch.modules.size();
        const std::string label =
            n == 1 ? std::string("Paste the module") : "Paste " + std::to_string(n) + " modules";
        if (menu.menu_button(label).clicked)
            f.actions.push_back(Action::Paste{clip->patch, f.area, paste_cell({s.x, s.y})});
        menu.separator();
    }
    const Cell cell =
        drop_cell(f.patch, f.layout, f.area, false, 0, {s.x, s.y}, patch::module_pixels);
    add_modules(f, menu, cell, r);
}

// The whole selection is meant only when the clicked module belongs to it. With 3, 5 and 8
// selected, a menu on 5 acts on all three, while one on 9 acts on 9 alone and leaves the selection
// as it is.
std::vector<std::uint32_t> targets_of(const Frame& f, std::uint32_t id) {
    const auto& sel = f.view.selection;
    if (sel.size() >= 2 && std::find(sel.begin(), sel.end(), id) != sel.end())
        return sel;
    return {id};
}

// Copying, cutting, duplicating, deleting and making a module work on all targets; renaming,
// taking apart, arranging and the module's own options work on the clicked one. The module may be
// null, so whatever reads it checks first.
void module_menu(Frame& f, gui::Ui& menu, std::uint32_t id, Requests& r) {
    const rovivev::patch::ModuleInst* m = f.patch.find(id);
    const std::vector<std::uint32_t> targets = targets_of(f, id);
    // The button stands before the null test so that the entry is drawn even when the module is
    // not found; a click then does nothing.
    if (menu.menu_button("Rename").clicked && m != nullptr) {
        f.state().rename = State::Rename{title(*m), id, true};
        // The field opens over the title in the next frame.
        menu.ctx().claim_keyboard();
    }
    menu.separator();
    if (menu.menu_button("Copy").clicked)
        r.copy = targets;
    // Cutting sets the copy request too, because context_menu deletes exactly the list it has just
    // copied.
    if (menu.menu_button("Cut").clicked) {
        r.copy = targets;
        r.cut = true;
    }
    if (menu.menu_button("Duplicate").clicked)
        r.duplicate = targets;
    menu.separator();
    if (menu.menu_button("Make module").clicked)
        r.make_module = targets;
    if (m != nullptr && rovivev::composite::is_composite(*m)) {
        if (menu.menu_button("Take apart").clicked)
            f.actions.push_back(Action::TakeApart{id});
        if (menu.menu_button("Arrange panel")
                .on_hover_text("Lay its knobs and jacks out yourself")
                .clicked)
            f.actions.push_back(Action::Arrange{id});
    }
    if (menu.menu_button("Delete").clicked)
        f.actions.push_back(Action::Delete{targets});
    // Each cable that touches a target is listed once, even when both its ends are targets. With
    // target 5, cables 2 to 5 and 5 to 7 are listed and 2 to 7 is not.
    std::vector<std::uint64_t> wired;
    for (std::uint64_t i = 0; i < f.patch.cables.size(); ++i) {
        const auto& c = f.patch.cables[i];
        auto among = [&](std::uint32_t x) {
            return std::find(targets.begin(), targets.end(), x) != targets.end();
        };
        if (among(c.from) || among(c.to))
            wired.push_back(i);
    }
    // The empty test comes first, so the entry is not drawn at all when no target has a cable.
    if (!wired.empty() && menu.menu_button("Remove cables").clicked)
        f.actions.push_back(Action::RemoveCables{wired});

    // A native module's own entries follow, for that module alone: from its
    // live instance when the engine has one, else from a face of its own set
    // up with the knob values on screen.
    if (m != nullptr && targets.size() == 1) {
        std::vector<std::uint64_t> views;
        if (f.view.lights)
            views = f.view.lights->views(id);
        // The options section writes to lists of its own, which are then appended to the frame's,
        // after whatever the entries above have queued. Without lights the views stay empty and
        // the section still runs.
        patch::FrameLists lists;
        module_options::option_section(
            f.view, menu, module_options::as_shown(f.patch, *m, f.variation), views, lists);
        for (Action& a : lists.actions)
            f.actions.push_back(std::move(a));
        f.edits.insert(f.edits.end(), lists.turns.begin(), lists.turns.end());
    }
}

// The index must be valid in the frame's patch, since the label reads the cable through it. The
// module is the end the menu was opened on, from which the cable is named.
void remove_entry(Frame& f, gui::Ui& menu, std::uint64_t cable, std::uint32_t module) {
    const std::string label =
        "Remove the cable to " + patch::cable_name(f.patch, f.patch.cables[cable], module);
    if (menu.menu_button(label).clicked)
        f.actions.push_back(Action::RemoveCables{{cable}});
}

// An input with cables ending in it gets the fuller menu for those, followed by plain removal
// entries for the other cables attached at the same spot. Any other jack gets removal entries
// alone, or a note that it has none.
void jack_menu(Frame& f, gui::Ui& menu, const Jack& j) {
    const auto attached = cables_at(f.patch.cables, j);
    if (j.input && !ending_in(f.patch, j.module, false, j.port).empty()) {
        patch::cables_into_menu(menu, f.patch, {j.module, false, j.port}, f.actions);
        for (std::uint64_t i : attached) {
            const auto& c = f.patch.cables[i];
            // These cables are the ones cables_into_menu was called for, so listing them here
            // would show them twice. A cable to a parameter is kept even if its number equals the
            // port's, because the two are numbered separately.
            if (!c.to_param && c.to == j.module && c.to_port == j.port)
                continue;
            menu.separator();
            remove_entry(f, menu, i, j.module);
        }
        return;
    }
    if (attached.empty()) {
        menu.label("No cables here.");
        return;
    }
    for (std::uint64_t i : attached)
        remove_entry(f, menu, i, j.module);
    // One action carries all the indices, so none of them has to be worked out again after an
    // earlier removal.
    if (attached.size() > 1 && menu.menu_button("Remove all cables here").clicked)
        f.actions.push_back(Action::RemoveCables{attached});
}

} // namespace

std::optional<std::vector<std::uint32_t>> context_menu(Frame& f, gui::Ui& menu) {
    State& state = f.state();
    // The stored target counts only for the area it was opened in. Elsewhere an empty target is
    // used, which falls through to the last branch and offers modules at that area's default spot.
    const MenuTarget target = state.menu_area == f.area ? state.menu_target : MenuTarget{};
    Requests r;
    if (const auto* s = target.get<MenuTarget::Spot>())
        spot_menu(f, menu, *s, r);
    else if (const auto* m = target.get<MenuTarget::Module>())
        module_menu(f, menu, m->id, r);
    else if (const auto* j = target.get<Jack>())
        jack_menu(f, menu, *j);
    else if (const auto* k = target.get<MenuTarget::Knob>())
        patch::cables_into_menu(menu, f.patch, {k->module, true, k->param}, f.actions);
    else if (const auto* c = target.get<MenuTarget::Cable>()) {
        if (menu.menu_button("Remove the cable").clicked)
            f.actions.push_back(Action::RemoveCables{{c->index}});
    } else
        add_modules(f, menu, state.default_spot[static_cast<std::size_t>(f.area)], r);

    // The browser is given the area's default spot, even when the menu was opened on a spot of its
    // own.
    if (r.open_browser) {
        f.view.add_menu_open = true;
        f.view.browser_panel.spot = {f.area, state.default_spot[static_cast<std::size_t>(f.area)]};
        f.view.current_area = f.area;
    }
    // The copy is made at once, while the modules are still in the patch; the deletion is only
    // queued.
    if (r.copy) {
        f.view.copy(menu.ctx(), *r.copy);
        if (r.cut)
            f.actions.push_back(Action::Delete{*r.copy});
    }
    // Duplicating may yield no paste, in which case nothing is queued.
    if (r.duplicate)
        if (auto paste = f.view.duplicate(*r.duplicate))
            f.actions.push_back(std::move(*paste));
    return r.make_module;
}

} // namespace kelplugin::editor::canvas
