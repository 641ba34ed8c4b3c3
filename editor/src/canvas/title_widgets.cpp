// A module's title as a control: a click selects the module, shows its delete
// button and opens the list of kinds it can be swapped for; a double-click
// starts renaming it.

#include "controls_pass.hpp"

#include "kelplugin/editor/patch/add_menus.hpp"
#include "kelplugin/editor/patch/titles.hpp"

#include "kelvane_ui/theme/active.hpp"

#include <algorithm>

namespace kelplugin::editor::canvas {

namespace {

using kelvane_ui::theme::color;
using kelvane_ui::theme::Role;

// Null when the module has no title rectangle; title_widgets then leaves it without title
// controls.
const TitleRect* title_of(std::span<const TitleRect> titles, std::uint32_t module) {
    for (const TitleRect& t : titles)
        if (t.module == module)
            return &t;
    return nullptr;
}

// Builds the rows once per key and keeps them in s.swaps. The result refers into that cache, so
// its entry must stay in place while the caller uses the rows.
const std::vector<patch::Row>& rows_for(PassState& s, const rovivev::spec::Spec& spec,
                                        const rovivev::patch::ModuleInst& m) {
    SwapKey key = swap_key(spec, m, *s.compiled);
    auto it = s.swaps.find(key);
    if (it == s.swaps.end()) {
        std::vector<patch::Row> rows = swap_rows(key, *s.compiled, s.offered());
        // The key is moved only now, after the lookup and swap_rows have read it.
        it = s.swaps.emplace(std::move(key), std::move(rows)).first;
    }
    return it->second;
}

// A plain kind is recognised by the address of its spec, so rows must point to the same spec
// object as the panel; a composite is compared by its kind name.
bool own_row(const patch::Row& row, const rovivev::spec::Spec& spec,
             const rovivev::patch::ModuleInst& m) {
    if (const auto* kind = std::get_if<const rovivev::spec::Spec*>(&row.offer))
        return *kind == &spec;
    const auto* def = std::get<const rovivev::composite::CompositeDef*>(row.offer);
    return def->kind() == m.kind;
}

void delete_button(PanelControls& c, gui::Rect title) {
    const float z = c.f.zoom;
    const std::uint32_t id = c.panel.module->id;
    // Follows the title at a distance of 4, but stays inside the panel. At zoom 1, with the title
    // ending at 190 and the panel at 200, left is min(194, 187) = 187, and the button, 11 wide,
    // ends 2 before the edge.
    const float left = std::min(title.max.x + 4.0f * z, c.panel.rect.max.x - 13.0f * z);
    const float top = title.center().y - 5.5f * z;
    const gui::Rect rect{{left, top}, {left + 11.0f * z, top + 11.0f * z}};
    const gui::Response r = c.ui.interact(rect, gui::Id("module-delete").with(std::uint64_t{id}),
                                          gui::Sense::click_only());
    c.control_hover |= r.hovered;
    const gui::Painter painter = c.ui.painter();
    painter.rect_filled(rect, 2.0f, color(Role::button));
    const gui::Stroke cross{1.5f, color(r.hovered ? Role::error : Role::muted)};
    const gui::Vec2 m = rect.center();
    const gui::Vec2 d{3.0f * z, 3.0f * z};
    const gui::Vec2 e{3.0f * z, -3.0f * z};
    painter.line_segment(m - d, m + d, cross);
    painter.line_segment(m - e, m + e, cross);
    r.on_hover_text("Delete the module");
    if (r.clicked) {
        // The deletion is only queued, so the pop-ups and the expanded state are cleared here at
        // once, before the module is gone.
        c.f.actions.push_back(patch::Action::Delete{{id}});
        c.ui.ctx().close_popups();
        c.f.state().expanded.reset();
    }
}

// The list opens below the title unless it is cramped there and has more room
// above; its height stays within 60 .. 380.
bool swap_list(PanelControls& c, const std::vector<patch::Row>& rows, gui::Rect title,
               gui::Response anchor, bool toggle) {
    const rovivev::patch::ModuleInst& m = *c.panel.module;
    const gui::Rect screen = c.ui.ctx().screen_rect();
    const float below = screen.max.y - title.max.y;
    const float above = title.min.y - screen.min.y;
    // 264 leaves a list of 240 after the margin of 24. With 300 below and 500 above it opens down,
    // 276 high; with 100 below and 400 above it opens up, 376 high.
    const bool down = below >= above || below >= 264.0f;
    const float limit = std::clamp((down ? below : above) - 24.0f, 60.0f, 380.0f);
    const gui::Id id = gui::Id("swap").with(std::uint64_t{m.id});
    const gui::Vec2 at{title.min.x, down ? title.max.y : title.min.y};
    // The result says whether the list is open, which title_widgets uses to keep the delete button
    // in step with it.
    return anchor.popup_at(
        id, toggle, std::max(title.width(), 150.0f), at, !down, [&](gui::Ui& menu) {
            bool picked = false;
            menu.menu_scroll(id.with("rows"), limit, [&](gui::Ui& list) {
                for (std::size_t n = 0; n < rows.size(); ++n) {
                    patch::legacy_heading(list, rows, n);
                    const patch::Row& row = rows[n];
                    const bool own = own_row(row, c.spec, m);
                    // The module's own row is listed but disabled, so a swap for the same kind is
                    // never queued.
                    if (!list.menu_item(row.name, false, !own))
                        continue;
                    picked = true;
                    if (const auto* kind = std::get_if<const rovivev::spec::Spec*>(&row.offer))
                        c.f.actions.push_back(patch::Action::Swap{*kind, m.id});
                    else
                        c.f.actions.push_back(patch::Action::SwapForComposite{
                            *std::get<const rovivev::composite::CompositeDef*>(row.offer), m.id});
                }
            });
            // Rows inside the scroll area don't close the list themselves.
            if (picked)
                menu.close_menu();
        });
}

} // namespace

// Runs on each pass: it works out the hover, handles a click or double-click, then draws the
// delete button and the list. state.expanded names the one module whose button shows, and ties
// these steps together.
void title_widgets(PanelControls& c, PassState& s) {
    const rovivev::patch::ModuleInst& m = *c.panel.module;
    const TitleRect* t = title_of(s.titles, m.id);
    if (t == nullptr)
        return;
    const float z = c.f.zoom;
    const gui::Rect title = t->rect;
    // Slightly larger than the title so it is easier to hit, but cut to the panel so it can't take
    // clicks beside it.
    const gui::Rect hit =
        gui::Rect{title.min - gui::Vec2{2.0f * z, z}, title.max + gui::Vec2{2.0f * z, z}}.intersect(
            c.panel.rect);
    const std::vector<patch::Row>& rows = rows_for(s, c.spec, m);
    const bool swappable = rows.size() >= 2;
    const gui::InputState& input = c.ui.input();
    const bool hovered = s.canvas.hovered && input.pointer.pos && hit.contains(*input.pointer.pos);
    State& state = c.f.state();
    patch::PatchView& view = c.f.view;

    if (hovered) {
        const float y = title.max.y + 0.5f * z;
        c.ui.painter().line_segment({title.min.x, y}, {title.max.x, y},
                                    {1.0f, color(Role::accent_soft)});
        c.ui.ctx().set_cursor(gui::CursorIcon::pointing_hand);
        c.control_hover = true;
    }
    // The title has no interaction of its own. It borrows the canvas's response, with its own
    // rectangle and hover put in, to anchor the tip and the list.
    gui::Response anchor = s.canvas;
    anchor.rect = hit;
    anchor.hovered = hovered;
    anchor.on_hover_text(swappable ? "Swap it for another module of its kind; its cables stay. "
                                     "Double-click to rename it"
                                   : "Double-click to rename it");

    const bool on_title = hovered && s.canvas.clicked;
    // The swap list that the first click opened takes the pointer while it is
    // open, so the press that closes it never reaches the canvas: the second
    // press of a double-click on the title is taken here, as it goes down.
    const gui::PointerState& pointer = input.pointer;
    // expanded is also set for modules without a list, so it takes both conditions to mean that a
    // list is open.
    const bool list_open = swappable && state.expanded == m.id;
    const bool second_press = list_open && pointer.went_down(gui::PointerButton::primary) &&
                              pointer.double_pressed && pointer.pos && hit.contains(*pointer.pos);
    bool toggle = false;
    // Tested before the single click, because a double-click on the title also counts as on_title
    // and would toggle the list instead of starting the rename.
    if ((on_title && s.canvas.double_clicked) || second_press) {
        c.ui.ctx().close_popups();
        state.expanded.reset();
        // A module without a name of its own starts from its kind's short name, so the field isn't
        // empty.
        const std::string name = m.name.empty() ? std::string(patch::short_name(m.kind)) : m.name;
        state.rename = State::Rename{name, m.id, true};
    } else if (on_title) {
        view.focused = m.id;
        view.selection = {m.id};
        view.selected_cable.reset();
        // A further single click on the same title folds it up again; a click on another title
        // moves the state there.
        state.expanded = state.expanded == m.id ? std::nullopt : std::optional(m.id);
        if (swappable) {
            toggle = true;
            s.reread = true;
        }
    }

    // A click on the button clears expanded, which is why it is tested again after the list.
    if (state.expanded == m.id)
        delete_button(c, title);
    // Called even when nothing was clicked, since an open list must be drawn again on each pass
    // and its state asked for.
    const bool open = swappable && swap_list(c, rows, title, anchor, toggle);
    if (state.expanded == m.id) {
        const bool clicked_elsewhere =
            input.pointer.went_up(gui::PointerButton::primary) && !hovered;
        // With a list, the button goes when the list closes, however that came about. Without one,
        // releasing the primary button away from the title takes its place.
        if (swappable ? !open : clicked_elsewhere)
            state.expanded.reset();
    }
}

} // namespace kelplugin::editor::canvas
