#pragma once

// The patch browser: the factory patches, the user's patch folder with its
// background scan, and the community library's bank; the file-dialog jobs
// that load, choose a folder or save.

#include "kelplugin/dialogs.hpp"
#include "kelplugin/editor/library_bank.hpp"
#include "kelplugin/editor/panels_misc.hpp"
#include "kelplugin/params.hpp"
#include "kelplugin/settings.hpp"
#include "kelplugin/shared.hpp"
#include "kelvane_ui/gui/context.hpp"
#include "kelvane_ui/pending_task.hpp"
#include "rovivev/patch/patch.hpp"

#include <cstddef>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

namespace kelplugin::editor::browser {

using library_bank::Format;

// What the browser shows of a patch besides its name.
struct Meta {
    std::string type;
    std::string author;
    Format format = Format::none;
    bool operator==(const Meta&) const = default;

    static Meta of(const rovivev::patch::Patch& patch);
    // Blank when the file doesn't read as a patch.
    static Meta read(const std::filesystem::path& path);
};

// The factory patches' metadata in table order, built once per process.
std::span<const Meta> factory_meta();

struct Entry {
    std::filesystem::path path;
    std::string name;
    std::string folder; // relative to the patch folder, parts joined by " / "
    Meta meta;
};

// The scan's limits.
inline constexpr std::size_t most_entries = 5000;
inline constexpr int deepest = 8;
inline constexpr std::uintmax_t largest_file = 1 << 20;

// Collects the patch files under `folder` (hidden entries and symbolic links
// skipped), as the scan does before it sorts them.
void walk(const std::filesystem::path& root, const std::filesystem::path& folder, int depth,
          std::vector<Entry>& list);

// What a dialog job ended with.
namespace dialog {
struct Opened {
    std::optional<std::filesystem::path> path;
};
struct Folder {
    std::optional<std::filesystem::path> path;
};
struct Saved {
    std::filesystem::path path;
    std::string text;
};
struct SaveFailed {
    std::string message;
};
struct Cancelled {};
// Neither dialog program could be started.
struct NoDialog {};
} // namespace dialog
using Dialog = std::variant<dialog::Opened, dialog::Folder, dialog::Saved, dialog::SaveFailed,
                            dialog::Cancelled, dialog::NoDialog>;

// The scan's answer: the folder and the patch files found (none: not there).
struct Walk {
    std::filesystem::path folder;
    std::optional<std::vector<Entry>> entries;
};
// The scan job's body: the sorted entries of the folder.
Walk scan(const std::filesystem::path& folder);

// One row of the fixed numbering: factory patches 0..13, then the entries.
struct Row {
    enum class Kind { factory, file } kind;
    std::size_t index;
    bool operator==(const Row&) const = default;
};

// What loading needs of the editor.
struct Editor {
    KelParams& params;
    Shared& shared;
    host::Gestures& gestures;
    settings::Settings& settings;
};

// A load asked for by the card, carried out by the frame.
using Pick = std::variant<std::size_t, std::filesystem::path>; // row index or file

struct Browser {
    std::optional<std::filesystem::path> folder;
    std::vector<Entry> entries;
    std::optional<std::filesystem::path> scanned;
    bool listed = false; // the last finished scan found its folder
    settings::PatchBank source = settings::PatchBank::factory;
    bool open = false;
    bool focus_search = false;
    std::string search;
    float top = 60; // where the browser card begins
    kelvane_ui::background::PendingTask<Walk> walk;
    kelvane_ui::background::PendingTask<Dialog> dialog;
    // The dialogs the card opens close when it goes.
    dialogs::Owned dialog_owner;
    library_bank::LibraryBank bank;
    // The playing patch, as the frame last saw it: its name and file.
    std::string playing_name;
    std::optional<std::filesystem::path> playing_path;
    std::optional<Pick> picked;
    std::optional<Message> said; // a status the card gave

    // Scans the folder on a background job; without a folder the list empties.
    void rescan();
    // Opens or closes the card; opening rereads the folder setting and the bank.
    void toggle(const settings::Settings& settings);
    // The "Load a patch" dialog, unless a dialog job runs.
    void pick_file();
    // The "Choose a folder of patches" dialog, unless a dialog job runs.
    void choose_folder();
    // Takes the scan's and the bank's results; true when the bank gave an
    // outcome (the dialog's result then waits a frame).
    bool poll(Editor& editor, std::optional<Message>& status);
    // The fixed numbering for n entries.
    static std::vector<Row> list(std::size_t n);
    // The row of the playing patch.
    std::optional<std::size_t> current(std::string_view name,
                                       const std::optional<std::filesystem::path>& path) const;
    // Loads a row as the playing patch; the status to show.
    Message load_entry(std::size_t row, Editor& editor);
    // Loads what the card picked, if anything.
    std::optional<Message> load_picked(Editor& editor);
    // The card's contents in the overlay rectangle; `settings` takes the tab.
    void show(kelvane_ui::gui::Ui& ui, kelvane_ui::gui::Rect rect,
              settings::Settings* settings = nullptr);
    void close_button(kelvane_ui::gui::Ui& ui, kelvane_ui::gui::Rect inner);
    // Whether the browser's folder holds the path.
    bool holds(const std::filesystem::path& path) const;

    // Asks for a file (suggested name, start folder) and writes the patch's
    // JSON there whole, the patch named after the file.
    static Dialog save_file(dialogs::Owner& owner, const std::string& suggested,
                            rovivev::patch::Patch patch,
                            const std::optional<std::filesystem::path>& start);
};

} // namespace kelplugin::editor::browser
