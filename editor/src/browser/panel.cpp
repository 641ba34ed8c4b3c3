/*
 * Draws the browser card: the search box, the tabs with their counts, and then either the bank's
 * own panel or a filtered list of factory or folder patches. The lines are built again on each
 * call and filtered by the text typed in that same call. Drawing never loads a patch: a click or
 * Enter only stores a row or path in picked, and a message from the bank goes to said, for
 * load_picked to take.
 */
#include "kelplugin/editor/browser.hpp"

#include "kelplugin/editor/rows.hpp"
#include "kelplugin/editor/search/query.hpp"
#include "kelplugin/factory.hpp"
#include "kelplugin/text.hpp"
#include "kelvane_ui/theme/active.hpp"
#include "kelvane_ui/widgets/widgets.hpp"

#include <algorithm>

namespace kelplugin::editor::browser {

namespace gui = kelvane_ui::gui;
namespace widgets = kelvane_ui::widgets;
using kelvane_ui::theme::Role;
using settings::PatchBank;

namespace {

constexpr float row_height = 24;

void list_box(const gui::Painter& p, gui::Rect r) {
    p.rect_filled(r, 4, color(Role::list));
    // Shrinking by half the line's width keeps the 1 wide border wholly inside r.
    p.rect_stroke(r.shrink(0.5f), 4, {1.0f, color(Role::list_border)});
}

// One list row from either source. The views and the meta pointer borrow from the entries and the
// factory tables, so a Line must not outlive a change to them. row is the number load_entry
// expects and stays with the line through filtering and sorting.
struct Line {
    std::string_view name;
    std::string_view folder;
    const Meta* meta;
    std::size_t row;
};

// Hands over type, author and format word too, so a search can find a patch by more than its name
// and folder.
bool matches(const search::Query& q, const Line& l) {
    return q.matches({l.name, l.folder, l.meta->type, l.meta->author,
                      library_bank::format_word(l.meta->format)});
}

Role format_role(Format f) {
    switch (f) {
    case Format::legacy:
        return Role::legacy;
    case Format::modern:
        return Role::accent_soft;
    // Mixed patches and those without a known format share this colour.
    default:
        return Role::secondary;
    }
}

} // namespace

void row_background(gui::Ui& ui, gui::Rect rect, bool selected, bool hovered) {
    const gui::Painter p = ui.painter();
    // Selection wins over hover, so a selected row looks the same under the pointer.
    if (selected) {
        p.rect_filled(rect, 3, color(Role::selected));
        p.rect_stroke(rect.shrink(0.5f), 3, {1.0f, kelvane_ui::theme::accent_alpha(85)});
    } else if (hovered) {
        p.rect_filled(rect, 3, color(Role::row_hover));
    }
}

void Browser::close_button(gui::Ui& ui, gui::Rect inner) {
    const gui::Rect r{{inner.right() - 72, inner.bottom() - 28}, inner.max};
    if (widgets::button(ui, r, "Close", widgets::ButtonKind::Plain, false, "browser-close").clicked)
        open = false;
}

// settings may be null; the chosen tab then changes for this browser but is not saved.
void Browser::show(gui::Ui& ui, gui::Rect rect, settings::Settings* settings) {
    // Read once up front because it has two uses: it closes the browser, and further down it
    // clears the search if the field had the focus. The card is still drawn to its end in this
    // call.
    const bool escape = ui.input().key_pressed(gui::Key::Escape);
    if (escape)
        open = false;
    const gui::Vec2 c = rect.center();
    const gui::Rect card_rect{{c.x - 430, c.y - 240}, {c.x + 430, c.y + 240}};
    const gui::Rect R = widgets::card(ui, card_rect, "Patches");
    const gui::Painter p = ui.painter();

    // Search box.
    bool submitted = false;
    {
        const gui::Rect box{{R.left(), R.top() + 4}, {R.left() + 150, R.top() + 32}};
        gui::Ui field = ui.child(box);
        const gui::Response r = field.text_edit(
            box, gui::Id("browser-search"), search,
            {.hint = "Search", .font = gui::FontId::proportional(13), .focus = focus_search});
        // The focus is asked for once per opening. Left set, it would pull the focus back to the
        // field on every call.
        focus_search = false;
        if (r.lost_focus && escape)
            search.clear();
        // Enter counts only when this field lost the focus in the same call, so pressing it
        // elsewhere submits nothing.
        if (r.lost_focus && ui.input().key_pressed(gui::Key::Enter))
            submitted = true;
    }
    // Built after the field has run, so it sees this call's typing and the clearing by Escape.
    const search::Query query(search);

    // Rows of both lists, for the counts.
    const auto table = factory_patches();
    const auto metas = factory_meta();
    std::vector<Line> factory_rows;
    // The two tables run in parallel by index; the double bound keeps either from being read past
    // its end.
    for (std::size_t i = 0; i < table.size() && i < metas.size(); ++i)
        factory_rows.push_back({table[i].name, {}, &metas[i], i});
    std::vector<Line> user_rows;
    for (std::size_t j = 0; j < entries.size(); ++j)
        user_rows.push_back(
            {entries[j].name, entries[j].folder, &entries[j].meta, factory_count + j});
    // Uses the same test as the list below, so a tab's number equals the rows it would show.
    auto count = [&](const std::vector<Line>& rows) {
        return static_cast<std::size_t>(std::count_if(
            rows.begin(), rows.end(), [&](const Line& l) { return matches(query, l); }));
    };

    // Sidebar and tabs.
    const gui::Rect side{{R.left(), R.top() + 36}, {R.left() + 150, R.bottom() - 40}};
    list_box(p, side);
    struct Tab {
        std::string_view label;
        PatchBank source;
        std::optional<std::uint64_t> count;
    };
    std::optional<std::uint64_t> library_count;
    // The total is shown only if the last answer was for the present search. After an answer for
    // "bass", typing "bass " keeps the number because of the trim, while "basso" drops it until a
    // new answer comes.
    if (bank.installed_tab)
        library_count = bank.installed(search).size();
    else if (bank.answered && *bank.answered == std::string(kelplugin::text::trim(search)))
        library_count = bank.total;
    const Tab tabs[] = {{"Factory", PatchBank::factory, count(factory_rows)},
                        {"User", PatchBank::user, count(user_rows)},
                        {"Community Library", PatchBank::library, library_count}};
    for (std::size_t i = 0; i < std::size(tabs); ++i) {
        // Tabs are 26 high at a step of 30, which leaves a gap of 4 between them.
        const float y = R.top() + 40 + 30 * static_cast<float>(i);
        const gui::Rect t{{R.left() + 4, y}, {R.left() + 146, y + 26}};
        const gui::Response r =
            ui.interact(t, gui::Id("bank").with(tabs[i].label), gui::Sense::click_only());
        const bool chosen = source == tabs[i].source;
        // Clicking the tab already chosen does nothing, so the settings are saved only on a real
        // change.
        if (r.clicked && !chosen) {
            source = tabs[i].source;
            if (settings) {
                settings->patch_bank = source;
                (void)settings->save();
            }
        }
        // Compares with source again instead of using chosen, which was read before the click, so
        // the clicked tab lights up in this same call.
        row_background(ui, t, source == tabs[i].source, r.hovered);
        p.text({t.left() + 10, t.center().y}, gui::Align2::left_center(), tabs[i].label,
               gui::FontId::proportional(11),
               color(source == tabs[i].source ? Role::accent : Role::text));
        if (tabs[i].count)
            p.text({t.right() - 10, t.center().y}, gui::Align2::right_center(),
                   std::to_string(*tabs[i].count), gui::FontId::proportional(10),
                   color(Role::faint));
    }

    const float x0 = R.left() + 162;
    const float x1 = R.right();
    const float top = R.top() + 36;
    const float bottom = R.bottom() - 40;
    const gui::Rect header{{x0, R.top() + 4}, {x1, R.top() + 32}};

    // The bank draws its own header and list, so the code below handles only the factory and user
    // tabs. A status waits in said and a path to play in picked.
    if (source == PatchBank::library) {
        if (auto o = bank.show(ui, header, {{x0, top}, {x1, bottom}}, search, submitted)) {
            if (auto* s = std::get_if<library_bank::outcome::Status>(&*o))
                said = Message{s->text, s->failed};
            else
                picked = std::get<library_bank::outcome::Play>(*o).path;
        }
        close_button(ui, R);
        return;
    }

    if (source == PatchBank::user) {
        const float y = R.top() + 18;
        p.text({x0, y}, gui::Align2::left_center(), "FOLDER", gui::FontId::proportional(9),
               color(Role::muted));
        const std::string shown =
            folder ? widgets::elide_start(folder->string(), 60) : std::string("none chosen");
        p.text({x0 + 52, y}, gui::Align2::left_center(), shown, gui::FontId::proportional(11),
               color(Role::accent_soft));
        if (widgets::button(ui, {{x1 - 200, R.top() + 4}, {x1 - 78, R.top() + 32}},
                            "Choose Folder…", widgets::ButtonKind::Plain, false, "choose-folder")
                .clicked)
            choose_folder();
        if (widgets::button(ui, {{x1 - 70, R.top() + 4}, {x1, R.top() + 32}}, "Rescan",
                            widgets::ButtonKind::Plain, false, "rescan")
                .clicked)
            rescan();
    }

    // Column headers and the list box.
    const float hy = top + 10;
    const auto head = [&](float x, std::string_view t) {
        p.text({x, hy}, gui::Align2::left_center(), t, gui::FontId::proportional(9),
               color(Role::muted));
    };
    // The columns line up with the row texts below: a row's right edge is at x1 - 4, so the type
    // drawn at right - 330 falls on x1 - 334, and likewise for author and format.
    head(x0 + 14, "NAME");
    head(x1 - 334, "TYPE");
    head(x1 - 224, "AUTHOR");
    head(x1 - 74, "FORMAT");
    const gui::Rect box{{x0, top + 20}, {x1, bottom}};
    list_box(p, box);

    const std::optional<std::size_t> playing = current(playing_name, playing_path);
    std::vector<Line> rows;
    for (const Line& l : source == PatchBank::user ? user_rows : factory_rows)
        if (matches(query, l))
            rows.push_back(l);
    if (rows.size() >= 2)
        std::stable_sort(rows.begin(), rows.end(), [&](const Line& a, const Line& b) {
            // Names of rank 0 come first. The sort is stable, so within both groups the rows keep
            // the order of the factory table or the scan.
            return (query.rank(a.name) == 0) > (query.rank(b.name) == 0);
        });
    // Enter takes the first row after sorting, which is the one shown at the top.
    if (submitted && !rows.empty())
        picked = rows.front().row;

    // The order of the tests matters: without a folder no scan is expected, and a running scan
    // hides the verdict of the last one. Testing scanned keeps the missing folder line away until
    // a scan has finished.
    std::string message;
    if (source == PatchBank::user && !folder)
        message = "Choose a folder of your patches.";
    else if (source == PatchBank::user && walk.pending())
        message = "Scanning…";
    else if (source == PatchBank::user && scanned && !listed)
        message = "The folder isn't there any more.";
    else if (rows.empty())
        message = query.empty() ? "No patches here." : "No patches here match the search.";
    if (!message.empty())
        p.text({x0 + 12, top + 36}, gui::Align2::left_center(), message,
               gui::FontId::proportional(11), color(Role::faint));

    const gui::Rect area{{x0 + 4, top + 24}, {x1 - 4, bottom - 4}};
    gui::Ui inside = ui.child(area);
    // The height given covers all rows, though only the visible ones are drawn, so the scroll
    // range fits the whole list.
    inside.scroll_area(
        area, gui::Id("browser-rows"), static_cast<float>(rows.size()) * row_height,
        [&](gui::Ui& list) {
            const gui::Rect all = list.max_rect();
            const gui::Painter lp = list.painter();
            const gui::Rect clip = list.clip_rect();
            // Rounds down so a row cut by the top edge is still drawn: scrolled by 60, 60 / 24 is
            // 2.5 and drawing starts at row 2. The max keeps a negative value out of the unsigned
            // cast.
            const auto first =
                static_cast<std::size_t>(std::max(0.0f, (clip.top() - all.top()) / row_height));
            for (std::size_t i = first; i < rows.size(); ++i) {
                const float y = all.top() + static_cast<float>(i) * row_height;
                if (y > clip.bottom())
                    break;
                const Line& l = rows[i];
                const gui::Rect r{{all.left(), y}, {all.right(), y + row_height}};
                // The id comes from the row number and not the place in the list, so a row keeps
                // its identity when the filter moves it.
                const gui::Response resp =
                    list.interact(r, gui::Id("browser-row").with(l.row), gui::Sense::click_only());
                // With nothing playing the optional is empty and equals no row.
                const bool selected = playing == l.row;
                row_background(list, r, selected, resp.hovered);
                const float cy = r.center().y;
                const float right = r.right();
                const auto small = [&](float size) { return gui::FontId::proportional(size); };
                const gui::Rect name =
                    lp.text({x0 + 14, cy}, gui::Align2::left_center(),
                            widgets::fit(list, l.name, small(11), (right - 330 - 12) - (x0 + 14)),
                            small(11), color(selected ? Role::accent : Role::text));
                // The folder is drawn only if more than 30 is left between the name and right -
                // 342, which itself stays 12 short of the type column. With the name ending at
                // 300, the limit must lie beyond 330.
                if (!l.folder.empty() && right - 342 > name.right() + 30)
                    lp.text(
                        {name.right() + 8, cy}, gui::Align2::left_center(),
                        widgets::fit(list, l.folder, small(10), (right - 342) - name.right() - 8),
                        small(10), color(Role::faint));
                lp.text({right - 330, cy}, gui::Align2::left_center(),
                        widgets::fit(list, l.meta->type, small(10), 102), small(10),
                        color(Role::secondary));
                lp.text({right - 220, cy}, gui::Align2::left_center(),
                        widgets::fit(list, l.meta->author, small(10), 142), small(10),
                        color(Role::secondary));
                const std::string_view word = library_bank::format_word(l.meta->format);
                if (!word.empty())
                    lp.text({right - 70, cy}, gui::Align2::left_center(),
                            widgets::fit(list, word, small(10), 62), small(10),
                            color(format_role(l.meta->format)));
                // Only notes the row, so entries doesn't change while the loop still reads from
                // it.
                if (resp.clicked)
                    picked = l.row;
            }
        });
    close_button(ui, R);
}

} // namespace kelplugin::editor::browser
