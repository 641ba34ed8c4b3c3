/*
 * Runs the add menu one frame at a time and appends an Action for the module picked. add_menu
 * takes the arrow keys first, then draws the search field; typed text hands the frame to results,
 * while an empty field leads to the group lists. Those lists are rebuilt each time they are shown,
 * so whatever lasts between frames (search text, highlight, open group, marked flag, focus
 * request) sits in the context's memory under the ids below. reset_add_menu clears that state.
 * add_menu returns true only when the module browser was chosen.
 */
#include "kelplugin/editor/patch/add_menu.hpp"

#include "kelplugin/editor/patch/add_menus.hpp"
#include "kelplugin/editor/patch/module_search.hpp"

#include "kelvane_ui/theme/active.hpp"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>

namespace kelplugin::editor::patch {

namespace {

using gui::Key;

constexpr std::size_t result_rows = 14;

// The menu's values in the window's memory.
const gui::Id search_id("add-menu-search");
// One index serves the search results, the groups and the rows of an open group, so every switch
// between them has to reset or rewrite it.
const gui::Id highlight_id("add-menu-highlight");
const gui::Id open_id("add-menu-open");
// Becomes true once an arrow or Enter is used outside a search; until then neither a group nor the
// browser row is marked.
const gui::Id marked_id("add-menu-marked");
// A request good for one frame: add_menu reads it, removes it and passes it to the text field.
const gui::Id focus_id("add-menu-focus");

enum class Source { table, faust, makers };

// rows is the flat form that the keyboard walks through in an open group. faust or makers keeps
// the nested form for the submenus; a table group leaves both empty and uses rows for its submenu
// too.
struct MenuList {
    std::string heading;
    Source source = Source::table;
    std::vector<Row> rows;
    std::vector<KindGroup> faust;
    std::vector<Vendor> makers;
};

// The sum is signed because an unsigned 0 with step -1 would wrap to a huge value and land on
// last. Here 0 and -1 give 0, and with last = 13, 13 and +1 stay at 13.
std::size_t clamped(std::size_t at, int step, std::size_t last) {
    const auto moved = static_cast<std::int64_t>(at) + step;
    return static_cast<std::size_t>(
        std::clamp<std::int64_t>(moved, 0, static_cast<std::int64_t>(last)));
}

// The fifteen table groups with entries, then the Faust scripts and the
// other makers' modules when there are any.
std::vector<MenuList> menu_lists(std::span<const rovivev::composite::CompositeDef> offered) {
    std::vector<MenuList> lists;
    for (MenuGroup& g : menu_groups(offered))
        lists.push_back({std::string(g.heading), Source::table, std::move(g.rows), {}, {}});
    std::vector<KindGroup> faust = faust_modules();
    if (!faust.empty()) {
        MenuList l{"Faust Modules", Source::faust, {}, {}, {}};
        for (const KindGroup& g : faust)
            for (const Entry& e : g.entries)
                l.rows.push_back({e.spec, e.name + "   " + std::string(maker_group_name(g.key))});
        // Moved only after the loop has read the groups; any earlier and rows would come out
        // empty.
        l.faust = std::move(faust);
        lists.push_back(std::move(l));
    }
    std::vector<Vendor> makers = third_party();
    if (!makers.empty()) {
        MenuList l{"Third Party Modules", Source::makers, {}, {}, {}};
        // The maker and kind go into each row's text because the flat list has no headings for
        // them.
        for (const Vendor& v : makers)
            for (const KindGroup& g : v.groups)
                for (const Entry& e : g.entries)
                    l.rows.push_back({e.spec, e.name + "   " + v.name + " · " +
                                                  std::string(maker_group_name(g.key))});
        l.makers = std::move(makers);
        lists.push_back(std::move(l));
    }
    return lists;
}

// Search mode: at most 14 results, Enter taking the highlighted one.
void results(gui::Ui& menu, const search::Query& query, int step, bool entered,
             std::span<const rovivev::composite::CompositeDef> offered,
             std::vector<Action>& actions, Area area, Cell cell) {
    gui::Memory& memory = menu.ctx().memory();
    const std::vector<Found> found = search_modules(query, offered);
    const auto faint = kelvane_ui::theme::color(kelvane_ui::theme::Role::faint);
    if (found.empty())
        menu.label("Nothing found", faint, 13);
    const std::size_t shown = std::min(found.size(), result_rows);
    // With no results the last index is max(0, 1) - 1 = 0, where a plain 0 - 1 would wrap. With 5
    // results the last is 4, so a stored 9 drops to 4.
    const std::size_t highlight = clamped(memory.get_temp<std::size_t>(highlight_id).value_or(0),
                                          step, std::max<std::size_t>(shown, 1) - 1);
    memory.insert_temp(highlight_id, highlight);
    bool chosen = false;
    for (std::size_t i = 0; i < shown; ++i) {
        const Found& f = found[i];
        const gui::Response row =
            menu.menu_choice(gui::Id("add-menu-result").with(std::uint64_t{i}),
                             f.title + "   " + f.detail, i == highlight);
        row.on_hover_text("Add " + f.title + " (" + f.detail + ")");
        // At most one module is added per frame: if Enter and a click hit different rows together,
        // the upper row wins.
        if (!chosen && (row.clicked || (entered && i == highlight))) {
            chosen = true;
            actions.push_back(offer_action(f.offer, area, cell));
            memory.remove<std::string>(search_id);
            menu.close_menu();
        }
    }
    // With 20 matches, 14 are listed and the label says 6 more.
    if (found.size() > result_rows)
        menu.label(std::to_string(found.size() - result_rows) + " more: type more", faint, 13);
}

} // namespace

// With the stored values gone, add_menu falls back to an empty search, no open group and highlight
// 0. The focus request makes its next call put the cursor in the search field.
void reset_add_menu(gui::Context& ctx) {
    gui::Memory& memory = ctx.memory();
    memory.remove<std::string>(search_id);
    memory.remove<std::size_t>(highlight_id);
    memory.remove<std::size_t>(open_id);
    memory.remove<bool>(marked_id);
    memory.insert_temp(focus_id, true);
}

bool add_menu(gui::Ui& menu, Area area, Cell cell,
              std::span<const rovivev::composite::CompositeDef> offered,
              std::vector<Action>& actions) {
    gui::Context& ctx = menu.ctx();
    gui::Memory& memory = ctx.memory();
    menu.label("Add a module");

    // Arrows for the lists never reach the field; Left and Right stay the
    // text cursor's once there is text.
    std::string text = memory.get_temp<std::string>(search_id).value_or(std::string());
    const bool down = ctx.take_key(Key::ArrowDown);
    const bool up = ctx.take_key(Key::ArrowUp);
    // text is still what the last frame stored, as the field is drawn further down. When it isn't
    // empty the key is not taken at all and stays for the field.
    const bool right = text.empty() && ctx.take_key(Key::ArrowRight);
    const bool left = text.empty() && ctx.take_key(Key::ArrowLeft);
    // Down and Up in the same frame cancel out to 0.
    const int step = (down ? 1 : 0) - (up ? 1 : 0);

    // Read and removed before Enter is handled, so that a request stored further down survives
    // until the next frame.
    const bool focus = memory.get_temp<bool>(focus_id).value_or(false);
    if (focus)
        memory.remove<bool>(focus_id);
    const gui::Response field =
        menu.menu_text_edit(gui::Id("add-menu-field"), text, "Search", 200, focus);
    // New text means a new result list, so the highlight goes back to the first row.
    if (field.changed) {
        memory.insert_temp(search_id, text);
        memory.remove<std::size_t>(highlight_id);
    }
    // A one-line field gives up the focus on Enter.
    const bool entered = field.lost_focus && ctx.input().key_pressed(Key::Enter);

    const search::Query query(text);
    if (!query.empty()) {
        results(menu, query, step, entered, offered, actions, area, cell);
        return false;
    }

    if (entered)
        memory.insert_temp(focus_id, true); // typing goes on in the field
    const std::vector<MenuList> lists = menu_lists(offered);
    // n can change between frames along with offered, so the stored group index is capped at n:
    // with 16 lists, a stored 16 or 17 means no open group.
    const std::size_t n = lists.size();
    // The open group's index; n stands for none.
    std::size_t open = std::min(memory.get_temp<std::size_t>(open_id).value_or(n), n);
    std::size_t highlight = memory.get_temp<std::size_t>(highlight_id).value_or(0);
    std::optional<std::size_t> chosen;
    bool browser = false;
    if (open < n) {
        // Left returns to the groups with the highlight on the group just closed.
        if (left) {
            highlight = open;
            open = n;
        } else {
            const std::size_t count = lists[open].rows.size();
            highlight = clamped(highlight, step, std::max<std::size_t>(count, 1) - 1);
            // A group without rows has highlight 0 and count 0, so this test keeps Enter from
            // choosing a missing row.
            if (entered && highlight < count)
                chosen = highlight;
        }
    } else {
        // The last index is n, not n - 1, because the browser row follows the groups. With 16
        // lists the highlight runs from 0 to 16, and Enter at 16 opens the browser.
        highlight = clamped(highlight, step, n);
        // open changes before anything is drawn, so the group's rows appear in this same frame.
        // Right does nothing on the browser row.
        if ((right || entered) && highlight < n) {
            open = highlight;
            highlight = 0;
        } else if (entered && highlight == n) {
            browser = true;
        }
    }
    const bool marked =
        memory.get_temp<bool>(marked_id).value_or(false) || step != 0 || left || right || entered;
    // Stored before drawing, so that the clicks handled below can still overwrite these values.
    memory.insert_temp(highlight_id, highlight);
    memory.insert_temp(marked_id, marked);
    if (open < n)
        memory.insert_temp(open_id, open);
    else
        memory.remove<std::size_t>(open_id);

    if (open < n) {
        const MenuList& list = lists[open];
        const gui::Response back =
            menu.menu_choice(gui::Id("add-menu-back"), "\u2039 " + list.heading, false, false);
        back.on_hover_text("Back to the groups (Left)");
        // The local open keeps its value, so this frame still finishes the group's rows; the
        // groups return on the next one.
        if (back.clicked) {
            memory.insert_temp(highlight_id, open);
            memory.remove<std::size_t>(open_id);
        }
        menu.separator();
        for (std::size_t i = 0; i < list.rows.size(); ++i) {
            legacy_heading(menu, list.rows, i);
            if (menu.menu_choice(gui::Id("add-menu-entry").with(std::uint64_t{i}),
                                 list.rows[i].name, i == highlight)
                    .clicked &&
                !chosen)
                chosen = i;
        }
    } else {
        // A pick inside a submenu appends its own action and leaves chosen unset, so the code
        // after the loop does not add it twice.
        for (std::size_t i = 0; i < n; ++i) {
            const MenuList& list = lists[i];
            if (marked && highlight == i)
                menu.mark_next_row();
            menu.submenu(list.heading, [&](gui::Ui& sub) {
                if (list.source == Source::faust) {
                    faust_menu(sub, list.faust, actions, area, cell);
                } else if (list.source == Source::makers) {
                    third_party_menu(sub, list.makers, actions, area, cell);
                } else {
                    for (std::size_t j = 0; j < list.rows.size(); ++j) {
                        legacy_heading(sub, list.rows, j);
                        if (sub.menu_choice(gui::Id("add-menu-entry").with(std::uint64_t{j}),
                                            list.rows[j].name, false)
                                .clicked) {
                            actions.push_back(offer_action(list.rows[j].offer, area, cell));
                            sub.close_menu();
                        }
                    }
                }
            });
        }
    }

    // chosen is set only while open < n, which keeps lists[open] in range here.
    if (chosen) {
        actions.push_back(offer_action(lists[open].rows[*chosen].offer, area, cell));
        memory.remove<std::size_t>(open_id);
        memory.remove<std::size_t>(highlight_id);
        menu.close_menu();
        return false;
    }
    menu.separator();
    if (open == n && marked && highlight == n)
        menu.mark_next_row();
    // The row is also drawn under an open group, but there only a click reaches it, since browser
    // is set only in the groups view.
    if (menu.menu_choice(gui::Id("add-menu-browser"), "Module browser\u2026", false).clicked ||
        browser) {
        menu.close_menu();
        return true;
    }
    return false;
}

} // namespace kelplugin::editor::patch
