#pragma once

// The community source of the patch browser: a paged search of the library's
// patches, the selected item's detail, the items installed from the library,
// the newest version of each, and the background jobs behind them. Everything
// here runs on the editor's UI thread; the jobs work on their own copies.

#include "kelplugin/library/client.hpp"
#include "kelplugin/library/index.hpp"
#include "kelplugin/library/jobs.hpp"
#include "kelvane_ui/gui/context.hpp"
#include "kelvane_ui/pending_task.hpp"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace kelplugin::editor::library_bank {

namespace fs = std::filesystem;

enum class Format { legacy, mixed, modern, none };

// "legacy", "mixed", "modern"; empty for none.
std::string_view format_word(Format format);

// What a row and the detail card show of one item.
struct Shown {
    std::optional<std::pair<double, std::uint32_t>> rating; // average, count
    std::optional<std::uint64_t> downloads;
    std::string id;
    std::string kind;
    std::string name;
    std::string author;
    std::string author_id;
    std::string summary;
    std::string type;
    std::string licence;
    std::string page;
    Format format = Format::none;

    static Shown of(const library::Summary& summary);
    static Shown of(const library::Installed& entry);
    // The row's second line: kind label, type, format name, author.
    std::string line() const;
    // Type and format name.
    std::string line_without_author() const;
};

// "Faust module", "Bundle", "Compiled module", "Module"; empty for patches.
std::string_view kind_label(std::string_view kind);
// "★ 4.5 (12)".
std::string rating_text(double average, std::uint32_t count);
// "1 download", "12 downloads".
std::string downloads_text(std::uint64_t n);
// "★ 4.5 from 12 reviews · 3 downloads", what of it is known.
std::string figures_text(const Shown& item);
// The licence as shown ("CC BY 4.0"); other ids unchanged.
std::string_view licence_label(std::string_view id);
// Type, format name and licence.
std::string facts_text(const Shown& item);
// What a version's row says of it.
std::string version_text(const library::Version& v);
// The library's page on the web site for a trimmed search text.
std::string site_path(std::string_view search);

// Form-style percent-encoding: a space as "+", unreserved bytes kept.
std::string encode(std::string_view text);
// Whether an item kind is a module's rather than a patch's.
bool is_module_kind(std::string_view kind);

// The detail card's main button: "Downloading…" while busy, then by the entry
// installed (none), a newer version, and whether its files are there; empty
// for a module that is there and current (it has no button).
std::string_view play_label(bool busy, bool installed, bool newer, bool there, bool module);

namespace outcome {
struct Status {
    std::string text;
    bool failed = false;
    bool operator==(const Status&) const = default;
};
struct Play {
    fs::path path;
    bool operator==(const Play&) const = default;
};
} // namespace outcome
using Outcome = std::variant<outcome::Status, outcome::Play>;

namespace work {
struct Downloaded {
    std::string id;
    std::string name;
    library::Result<fs::path> result;
    bool play = false;
};
struct Removed {
    std::string name;
    library::Done result;
};
} // namespace work
using Work = std::variant<work::Downloaded, work::Removed>;

using Newest = library::Result<library::jobs::Newest>;

struct LibraryBank {
    kelvane_ui::background::PendingTask<library::jobs::PatchSearch> search_job;
    kelvane_ui::background::PendingTask<library::jobs::ItemDetail> item_job;
    kelvane_ui::background::PendingTask<Work> work_job;
    kelvane_ui::background::PendingTask<Newest> latest_job;

    std::optional<library::Item> detail;
    std::string typed;
    double typed_at = 0;
    std::vector<library::Summary> items;
    std::vector<library::Installed> installed_items;
    std::optional<fs::path> base;
    std::optional<std::string> answered;
    std::optional<std::pair<std::string, std::uint32_t>> asking;
    std::optional<std::string> error;
    std::optional<std::string> selected;
    std::optional<std::string> detail_error;
    std::optional<std::pair<std::string, std::string>> clash; // item id, message
    std::optional<std::string> working;
    bool removing = false; // the running work is a removal
    std::map<std::string, std::uint32_t> newest;
    std::uint64_t total = 0;
    std::uint32_t page = 0;
    bool installed_tab = false;
    // The item whose detail card is open.
    bool detail_open = false;

    // Searches the library's patches for the text; page 1 replaces the list.
    void ask(std::string text, std::uint32_t page);
    // Fetches the detail of another item.
    void select(const std::string& id);
    // Installs the item's newest version; ignored while a download or removal runs.
    void download(const Shown& item, bool play, bool replace);
    // An installed, current patch to load; otherwise downloads it first.
    std::optional<Outcome> play(const Shown& item);
    // Takes an installed item off the disk.
    void remove(const Shown& item);
    // The browser opened: asks for the newest versions of the installed items.
    void opened(std::vector<std::string> ids);
    // The newest version when it is above the installed one.
    std::optional<std::uint32_t> newer(std::string_view id) const;
    // Reads the local index again (kept as it was without places).
    void reread();
    // The installed entries matching the text, by lower-cased name.
    std::vector<const library::Installed*> installed(std::string_view text) const;
    // The first installed entry of an item.
    const library::Installed* installed_entry(std::string_view id) const;

    // The detail card of one item inside `rect`.
    std::optional<Outcome> draw_detail(kelvane_ui::gui::Ui& ui, kelvane_ui::gui::Rect rect,
                                       const Shown& item,
                                       const std::vector<library::Version>& versions);

    // Takes the jobs' results; a finished download or removal gives an outcome.
    std::optional<Outcome> poll();

    // The panel in the header row and body of the browser card; `search` is
    // the browser's search text, `submitted` whether Enter was pressed in it.
    std::optional<Outcome> show(kelvane_ui::gui::Ui& ui, kelvane_ui::gui::Rect header,
                                kelvane_ui::gui::Rect body, const std::string& search,
                                bool submitted);
};

// Opens a page of the maker's web site when the page path is safe (one
// leading "/", no white space or control characters); false otherwise.
bool open_page(std::string_view page);

} // namespace kelplugin::editor::library_bank
