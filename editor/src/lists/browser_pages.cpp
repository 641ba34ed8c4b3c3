/*
 * Draws the module browser's left column and the page beside it, and appends an Action for each
 * module picked. BrowserState carries the selected page, the search text and the collapsed makers
 * from frame to frame. left_column changes the page, and browser_pages reads it to choose between
 * the community library, the search results and the module lists. Those lists are drawn inside
 * scrolled, which gives each one a Page that hands out space from top to bottom and so also
 * measures the height for the next frame.
 */
#include "kelplugin/editor/patch/browser_pages.hpp"

#include "kelplugin/editor/patch/add_menus.hpp"
#include "kelplugin/folders.hpp"

#include "kelvane_ui/theme/active.hpp"
#include "kelvane_ui/widgets/widgets.hpp"

#include <algorithm>

namespace kelplugin::editor::patch {

namespace {

using kelvane_ui::theme::color;
using kelvane_ui::theme::Role;

constexpr float row_height = 22.0f;

// A page in a scroll area whose height is what the page used last frame.
template <class Draw> void scrolled(gui::Ui& ui, gui::Rect rect, gui::Id id, Draw draw) {
    gui::Memory& memory = ui.ctx().memory();
    // On the first frame nothing has been measured yet, so the visible height stands in. The key
    // comes from the scroll area's id, which keeps the heights of different pages apart.
    const float height = memory.get_temp<float>(id.with("height")).value_or(rect.height());
    ui.scroll_area(rect, id, height, [&](gui::Ui& inner) {
        Page page(inner, inner.max_rect());
        draw(page);
        // Has to come after draw, when the page knows how far down it got. Three rows of 22 and
        // nothing else store 66; content that grows or shrinks gets its right scroll height one
        // frame later.
        memory.insert_temp<float>(id.with("height"), page.used() - inner.max_rect().top());
    });
}

void add(std::vector<Action>& actions, const Offer& offer, AddSpot spot) {
    actions.push_back(offer_action(offer, spot.area, spot.cell));
}

} // namespace

// Each call moves y_ down, so the order of calls is the order on screen: from y_ = 100, take(22)
// returns 100 to 122 and the next piece starts at 122. Anything drawn without taking space is left
// out of the measured height.
gui::Rect Page::take(float height) {
    const gui::Rect r{{left_, y_}, {left_ + width_, y_ + height}};
    y_ += height;
    return r;
}

// The id must be unique among the rows on show, because the click is tracked by it. A selected row
// keeps its own fill under the pointer, as hover is only tested when it is not selected.
bool Page::row(std::string_view label, bool selected, std::string_view note, gui::Id id) {
    const gui::Rect r = take(row_height);
    const gui::Response resp = ui_.interact(r, id, gui::Sense::click_only());
    const gui::Painter p = ui_.painter();
    if (selected) {
        const gui::Rect inset{{r.left(), r.top() + 1.0f}, {r.right(), r.bottom() - 1.0f}};
        p.rect(inset, 4.0f, color(Role::selected), {1.0f, kelvane_ui::theme::accent_alpha(85)});
    } else if (resp.hovered) {
        p.rect_filled(r, 4.0f, color(Role::row_hover));
    }
    p.text({r.left() + 8.0f, r.center().y}, gui::Align2::left_center(), label,
           gui::FontId::proportional(11), color(selected ? Role::accent : Role::text));
    if (!note.empty())
        p.text({r.right() - 8.0f, r.center().y}, gui::Align2::right_center(), note,
               gui::FontId::proportional(10), color(Role::faint));
    return resp.clicked;
}

void Page::heading(std::string_view text, kelvane_ui::Color32 c) {
    const gui::Rect r = take(12);
    ui_.painter().text(r.min, gui::Align2::left_top(), text, gui::FontId::proportional(9), c);
}

// The text is wrapped to the page width first and every wrapped line takes its own 14, so a long
// note pushes down whatever follows it.
void Page::line(std::string_view text, kelvane_ui::Color32 c) {
    const gui::FontId font = gui::FontId::proportional(10);
    for (const std::string& l : kelvane_ui::widgets::lay_out(ui_.ctx(), text, font, width_).lines) {
        const gui::Rect r = take(14);
        ui_.painter().text(r.min, gui::Align2::left_top(), l, font, c);
    }
}

// One id per group, so that each group remembers its own content height.
gui::Id group_scroll_id(std::size_t group) {
    return gui::Id("browser-modules").with(std::uint64_t{group});
}

void left_column(gui::Ui& ui, gui::Rect rect, BrowserState& state, const search::Query& query,
                 std::span<const rovivev::composite::CompositeDef> offered) {
    scrolled(ui, rect, gui::Id("browser-groups"), [&](Page& page) {
        // While text is typed the results cover the page, so no group, Faust or maker row is shown
        // as selected, though state.page keeps its value.
        const bool typed = !query.empty();
        for (std::size_t i = 0; i < groups.size(); ++i) {
            // Groups without modules are left out, except custom, whose page also shows the
            // modules folder. The index i still counts the hidden ones, so state.page and the row
            // ids mean the same group whatever is hidden.
            if (groups[i].key != "custom" && modules_in(groups[i].key, offered).empty())
                continue;
            if (page.row(groups[i].heading, state.page == i && !typed, "",
                         gui::Id("browser-group").with(std::uint64_t{i}))) {
                state.page = i;
                // Without this the search results would go on covering the page just picked.
                state.search.clear();
            }
        }
        page.gap(6);
        if (!faust_modules().empty() &&
            page.row("Faust", state.page == faust_page && !typed, "", gui::Id("browser-faust"))) {
            state.page = faust_page;
            state.search.clear();
        }
        if (!native_notes().empty() && page.row("Third Party", state.page == makers_page && !typed,
                                                "", gui::Id("browser-makers"))) {
            state.page = makers_page;
            state.search.clear();
        }
        // The search text is kept here, since the community page searches with it, and the row
        // shows as selected even while text is typed.
        if (page.row("Community", state.page == community_page, "", gui::Id("browser-community")))
            state.page = community_page;
    });
}

// Returns whether the row leading to the community library was clicked; changing the page is left
// to the caller.
bool search_results(gui::Ui& ui, gui::Rect rect, std::span<const Found> results, bool entered,
                    std::vector<Action>& actions, AddSpot spot) {
    bool community = false;
    scrolled(ui, rect, gui::Id("browser-results"), [&](Page& page) {
        for (std::size_t i = 0; i < results.size(); ++i) {
            const Found& f = results[i];
            const bool clicked = page.row(f.title, false, f.detail,
                                          gui::Id("browser-result").with(std::uint64_t{i}));
            // Enter takes the first result, as there is no movable highlight here.
            if (clicked || (i == 0 && entered))
                add(actions, f.offer, spot);
        }
        if (results.empty()) {
            const gui::Rect r = page.take(row_height);
            page.ui().painter().text({r.left(), r.center().y}, gui::Align2::left_center(),
                                     "Nothing found.", gui::FontId::proportional(11),
                                     color(Role::faint));
        }
        page.gap(6);
        community = page.row("Community Library\u2026", false, "search",
                             gui::Id("browser-community-search"));
    });
    return community;
}

void group_page(gui::Ui& ui, gui::Rect rect, std::size_t group,
                std::span<const rovivev::composite::CompositeDef> offered,
                std::span<const LibraryFile> folder, std::vector<Action>& actions, AddSpot spot) {
    // A page number past the last group falls back to the last one, so the lookup stays in range.
    const std::string_view key = groups[std::min(group, groups.size() - 1)].key;
    scrolled(ui, rect, group_scroll_id(group), [&](Page& page) {
        const std::vector<Row> rows = modules_in(key, offered);
        for (std::size_t i = 0; i < rows.size(); ++i) {
            // The heading goes above the first legacy row only, with a smaller gap when nothing
            // stands before it.
            if (starts_legacy(rows, i)) {
                page.gap(i == 0 ? 2 : 8);
                page.heading("Legacy", color(Role::legacy));
                page.gap(2);
            }
            if (page.row(rows[i].name, false, "", gui::Id("browser-offer").with(std::uint64_t{i})))
                add(actions, rows[i].offer, spot);
        }
        if (key == "custom")
            modules_folder_section(page, folder, settings::modules_dir());
    });
}

void faust_list_page(gui::Ui& ui, gui::Rect rect, std::vector<Action>& actions, AddSpot spot) {
    scrolled(ui, rect, gui::Id("browser-faust-page"), [&](Page& page) {
        // Counts on across the groups; starting again at 0 in each one would give entries of two
        // groups the same id.
        std::uint64_t n = 0;
        for (const KindGroup& g : faust_modules()) {
            page.gap(2);
            page.heading(maker_group_name(g.key), color(Role::faint));
            for (const Entry& e : g.entries)
                if (page.row("   " + e.name, false, "", gui::Id("browser-faust-entry").with(n++)))
                    actions.push_back(Action::Add{e.spec, spot.area, spot.cell});
            page.gap(4);
        }
        faust_notes(page);
    });
}

void makers_list_page(gui::Ui& ui, gui::Rect rect, std::vector<std::string>& collapsed,
                      std::vector<Action>& actions, AddSpot spot) {
    scrolled(ui, rect, gui::Id("browser-makers-page"), [&](Page& page) {
        const std::vector<Vendor> makers = third_party();
        // The test for an empty makers list matters because all_of is true for an empty range,
        // which would offer to expand nothing.
        const bool all_collapsed =
            !makers.empty() && !collapsed.empty() &&
            std::all_of(makers.begin(), makers.end(), [&](const Vendor& v) {
                return std::find(collapsed.begin(), collapsed.end(), v.name) != collapsed.end();
            });
        const gui::Rect header = page.take(16);
        page.ui().painter().text({header.left(), header.center().y}, gui::Align2::left_center(),
                                 "Third Party Modules", gui::FontId::proportional(9),
                                 color(Role::label));
        const std::string_view toggle = all_collapsed ? "Expand all" : "Collapse all";
        const float w = kelvane_ui::widgets::text_width(toggle, 9);
        // The click area is as wide as the text and ends 8 before the right edge: with the edge at
        // 300 and a width of 50 it runs from 242 to 292.
        const gui::Rect toggle_rect{{header.right() - 8.0f - w, header.top()},
                                    {header.right() - 8.0f, header.bottom()}};
        const gui::Response t = page.ui().interact(toggle_rect, gui::Id("browser-makers-toggle"),
                                                   gui::Sense::click_only());
        page.ui().painter().text({toggle_rect.right(), header.center().y},
                                 gui::Align2::right_center(), toggle, gui::FontId::proportional(9),
                                 color(Role::secondary));
        if (t.hovered)
            page.ui().ctx().set_cursor(gui::CursorIcon::pointing_hand);
        // If only some makers are collapsed, the click collapses all of them; only when every one
        // is collapsed does the list stay empty, which expands them. This runs before the rows
        // below look up their names, so they follow the new state at once and their iterators are
        // not invalidated.
        if (t.clicked) {
            collapsed.clear();
            if (!all_collapsed)
                for (const Vendor& v : makers)
                    collapsed.push_back(v.name);
        }
        page.gap(2);
        std::uint64_t n = 0;
        for (std::size_t m = 0; m < makers.size(); ++m) {
            const Vendor& v = makers[m];
            const auto found = std::find(collapsed.begin(), collapsed.end(), v.name);
            // Taken before the click is handled, so this frame draws the maker as it was and the
            // change shows on the next one.
            const bool closed = found != collapsed.end();
            const gui::Rect r = page.take(row_height);
            const gui::Response resp = page.ui().interact(
                r, gui::Id("browser-maker").with(std::uint64_t{m}), gui::Sense::click_only());
            const gui::Rect drawn{{r.left(), r.top() + 1}, {r.right(), r.bottom() - 1}};
            const gui::Painter p = page.ui().painter();
            if (resp.hovered)
                p.rect_filled(drawn, 4.0f, color(Role::row_hover));
            const float cx = r.left() + 9.0f;
            const float cy = r.center().y;
            // A triangle pointing right for a closed maker, and one pointing down for an open one.
            if (closed) {
                const gui::Vec2 tri[] = {{cx - 1.8f, cy - 3}, {cx + 2.4f, cy}, {cx - 1.8f, cy + 3}};
                p.convex_polygon(tri, color(Role::secondary));
            } else {
                const gui::Vec2 tri[] = {{cx - 3, cy - 1.8f}, {cx + 3, cy - 1.8f}, {cx, cy + 2.4f}};
                p.convex_polygon(tri, color(Role::secondary));
            }
            p.text({r.left() + 18.0f, cy}, gui::Align2::left_center(), v.name,
                   gui::FontId::proportional(11), color(Role::accent));
            // The number on the right adds up the entries of all the maker's groups, and it shows
            // for a closed maker too.
            std::size_t count = 0;
            for (const KindGroup& g : v.groups)
                count += g.entries.size();
            p.text({r.right() - 8.0f, cy}, gui::Align2::right_center(), std::to_string(count),
                   gui::FontId::proportional(10), color(Role::faint));
            // Erasing or appending can invalidate found, so it must not be used after this point.
            if (resp.clicked) {
                if (closed)
                    collapsed.erase(found);
                else
                    collapsed.push_back(v.name);
            }
            // A closed maker takes up its header row and nothing more, with no gap below.
            if (closed)
                continue;
            for (const KindGroup& g : v.groups) {
                page.gap(2);
                const gui::Rect h = page.take(14);
                p.text({h.left() + 18.0f, h.center().y}, gui::Align2::left_center(),
                       maker_group_name(g.key), gui::FontId::proportional(9), color(Role::faint));
                for (const Entry& e : g.entries)
                    if (page.row("   " + e.name, false, "",
                                 gui::Id("browser-maker-entry").with(n++)))
                        actions.push_back(Action::Add{e.spec, spot.area, spot.cell});
            }
            page.gap(4);
        }
        const auto notes = native_notes();
        for (const auto& [text, role] : native_note_lines(notes, true))
            page.line(text, color(role));
    });
}

// The order of the checks decides what is shown: the community page comes first and takes the
// search text itself, then any typed text brings up the results, and only an empty search shows
// the selected list. Returns true only when the results' community row led to a page change.
bool browser_pages(gui::Ui& ui, gui::Rect rect, BrowserState& state, bool entered,
                   std::span<const rovivev::composite::CompositeDef> offered,
                   std::span<const LibraryFile> folder, std::vector<Action>& actions,
                   AddSpot spot) {
    const search::Query query(state.search);
    if (state.page == community_page) {
        // Created the first time the community page is shown, then kept in the state for later
        // frames.
        if (!state.community)
            state.community = std::make_shared<library_modules::LibraryModules>();
        // A pick is either a composite held by value, which is moved into its action, or a pointer
        // to a spec, which is passed on as it is.
        if (auto picked = state.community->show(ui, rect, state.search)) {
            if (auto* def = std::get_if<rovivev::composite::CompositeDef>(&*picked))
                actions.push_back(Action::AddComposite{std::move(*def), spot.area, spot.cell});
            else
                actions.push_back(Action::Add{std::get<const rovivev::spec::Spec*>(*picked),
                                              spot.area, spot.cell});
        }
        return false;
    }
    if (!query.empty()) {
        const auto results = search_modules(query, offered);
        // state.search is left alone, so the community page opens on the next frame with the same
        // text.
        if (search_results(ui, rect, results, entered, actions, spot)) {
            state.page = community_page;
            return true;
        }
        return false;
    }
    // The two special page values are tested first; whatever remains is taken as an index into
    // groups.
    if (state.page == faust_page)
        faust_list_page(ui, rect, actions, spot);
    else if (state.page == makers_page)
        makers_list_page(ui, rect, state.collapsed, actions, spot);
    else
        group_page(ui, rect, state.page, offered, folder, actions, spot);
    return false;
}

} // namespace kelplugin::editor::patch
