#pragma once

// The module browser below its search field: the column of groups on the
// left, and on the right the search results, a group's page, the Faust page
// or the makers page, with the notes about the modules folder.

#include "kelplugin/editor/library_modules.hpp"
#include "kelplugin/editor/patch/action.hpp"
#include "kelplugin/editor/patch/library.hpp"
#include "kelplugin/editor/patch/module_search.hpp"
#include "kelplugin/editor/patch/sources.hpp"
#include "kelplugin/editor/search/query.hpp"

#include "kelvane_ui/gui/context.hpp"
#include "kelvane_ui/theme/roles.hpp"

#include <cstddef>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace kelplugin::editor::patch {

namespace gui = kelvane_ui::gui;

inline constexpr std::size_t faust_page = 15;
inline constexpr std::size_t makers_page = 16;
inline constexpr std::size_t community_page = 17;

// What the browser keeps between frames.
struct BrowserState {
    std::size_t page = 0;
    std::string search;
    std::vector<std::string> collapsed; // makers whose modules are hidden
    // The community page's list, made when the page first shows.
    std::shared_ptr<library_modules::LibraryModules> community;
};

// Where picked modules go.
struct AddSpot {
    Area area = Area::voice;
    Cell cell;
};

// Lays out one page from the top: rows, headings, note lines and gaps.
class Page {
public:
    Page(gui::Ui& ui, gui::Rect content)
        : ui_(ui), left_(content.left()), y_(content.top()), width_(content.width()) {}
    gui::Ui& ui() { return ui_; }
    float width() const { return width_; }
    float used() const { return y_; }
    void gap(float px) { y_ += px; }
    // The browser's row: 22 high, label at 8, an optional note on the right.
    bool row(std::string_view label, bool selected, std::string_view note, gui::Id id);
    void heading(std::string_view text, kelvane_ui::Color32 color);
    // Text in size 10 broken into lines at the page's width.
    void line(std::string_view text, kelvane_ui::Color32 color);
    // A rectangle of the page's width taken from the top.
    gui::Rect take(float height);

private:
    gui::Ui& ui_;
    float left_;
    float y_;
    float width_;
};

// The lines about the modules folder's Faust scripts and compiled modules.
std::vector<std::pair<std::string, kelvane_ui::theme::Role>>
faust_note_lines(std::span<const FaustNote> notes);
std::vector<std::pair<std::string, kelvane_ui::theme::Role>>
native_note_lines(std::span<const NativeNote> notes, bool failed_only);

void faust_notes(Page& page);
// The section closing the "Composite" page: the folder's unreadable
// definitions, the notes, the folder and a button that opens it.
void modules_folder_section(Page& page, std::span<const LibraryFile> folder,
                            const std::optional<std::filesystem::path>& modules_dir);

// The left column; changes the page and the search text.
void left_column(gui::Ui& ui, gui::Rect rect, BrowserState& state, const search::Query& query,
                 std::span<const rovivev::composite::CompositeDef> offered);

// The pages in their scroll areas. True when "Community Library…" was clicked.
bool search_results(gui::Ui& ui, gui::Rect rect, std::span<const Found> results, bool entered,
                    std::vector<Action>& actions, AddSpot spot);
void group_page(gui::Ui& ui, gui::Rect rect, std::size_t group,
                std::span<const rovivev::composite::CompositeDef> offered,
                std::span<const LibraryFile> folder, std::vector<Action>& actions, AddSpot spot);
void faust_list_page(gui::Ui& ui, gui::Rect rect, std::vector<Action>& actions, AddSpot spot);
void makers_list_page(gui::Ui& ui, gui::Rect rect, std::vector<std::string>& collapsed,
                      std::vector<Action>& actions, AddSpot spot);

// The scroll area of a group's page, one per group.
gui::Id group_scroll_id(std::size_t group);

// The page that shows: the community page when chosen, else the results
// while words are typed, else the chosen page. Draws it and returns whether
// the community page should be chosen now.
bool browser_pages(gui::Ui& ui, gui::Rect rect, BrowserState& state, bool entered,
                   std::span<const rovivev::composite::CompositeDef> offered,
                   std::span<const LibraryFile> folder, std::vector<Action>& actions, AddSpot spot);

} // namespace kelplugin::editor::patch
