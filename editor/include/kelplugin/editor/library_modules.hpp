#pragma once

// The community library's modules inside the module browser: a search as
// the user types, each module's state on this computer, downloads into the
// modules folder, and the module handed back once it is ready to add.

#include "kelplugin/library/client.hpp"
#include "kelplugin/library/index.hpp"
#include "kelvane_ui/gui/context.hpp"
#include "kelvane_ui/pending_task.hpp"
#include "rovivev/composite/composite.hpp"
#include "rovivev/spec/spec.hpp"

#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace kelplugin::editor::library_modules {

// A module ready to add: a composite definition or a kind the engine knows.
using Picked = std::variant<rovivev::composite::CompositeDef, const rovivev::spec::Spec*>;

struct Search {
    std::string text;
    library::Result<std::vector<library::Summary>> result;
};
struct Done {
    library::Summary item;
    library::Result<std::filesystem::path> result;
};

struct LibraryModules {
    kelvane_ui::background::PendingTask<Search> search_job;
    kelvane_ui::background::PendingTask<Done> download_job;
    bool loaded = false;
    double read_at = 0;
    std::optional<std::pair<library::Summary, std::string>> conflict;
    std::string typed;
    double typed_at = 0;
    std::vector<library::Summary> results;
    std::optional<std::string> answered;
    std::optional<std::string> asking;
    std::optional<std::string> error;
    std::optional<std::string> downloading;
    std::optional<std::vector<library::Installed>> installed;
    std::optional<std::string> status;
    bool status_failed = false;
    double answered_at = 0;

    // Draws the list; a module that became ready this frame.
    std::optional<Picked> show(kelvane_ui::gui::Ui& ui, kelvane_ui::gui::Rect rect,
                               std::string_view search);
    void ask(std::string text);
    // Installs the item's newest version; ignored while a download runs.
    void download(const library::Summary& item, bool replace);
    void reread(double now);
    // The installed entry of an item whose files are there.
    std::optional<library::Installed> here(std::string_view id) const;
    // Acts on a click on a row; a module ready to add.
    std::optional<Picked> clicked(const library::Summary& item);
    // Takes the jobs' results.
    std::optional<Picked> take(double now);
};

// The module to add from an installed item, or the message why there is none.
std::variant<Picked, std::string> picked(const library::Summary& item,
                                         const std::filesystem::path& path);
// The item's platforms by name; none without a list, "no platform" for an empty one.
std::optional<std::string> platforms(const library::Summary& item);
// Whether the item has a build for this computer.
bool plays_here(const library::Summary& item);
// A row's hover text.
std::string hover_text(const LibraryModules& list, const library::Summary& item);
// What a downloaded bundle's status says.
std::string bundle_text(const library::Summary& item);

} // namespace kelplugin::editor::library_modules
