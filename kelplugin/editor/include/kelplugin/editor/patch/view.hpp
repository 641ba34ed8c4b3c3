#pragma once

// The editor's view of the patch being edited: its own copy of the patch, the
// undo and redo snapshots, the selection, the status message and the place
// where pastes land. Every change of the patch goes through apply().

#include "kelplugin/editor/patch/action.hpp"
#include "kelplugin/shared.hpp"
#include "rovivev/patch/patch.hpp"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace kelvane_ui::gui {
class Context;
}

namespace kelplugin::editor::patch {

// At most this many undo snapshots are kept; the oldest goes first.
inline constexpr std::size_t undo_limit = 100;

// The message of the last failed or lossy edit; no time: not shown yet.
struct Status {
    std::string text;
    std::optional<double> time;
    bool operator==(const Status&) const = default;
};

// The area under the pointer and the pointer in that area's unzoomed grid
// pixels.
struct PointerSpot {
    Area area = Area::voice;
    float x = 0.0f;
    float y = 0.0f;
};

// A paste place: area and grid place.
struct PasteSpot {
    Area area = Area::voice;
    Cell place;
    bool operator==(const PasteSpot&) const = default;
};

struct PatchView {
    // The edited patch and its history.
    std::optional<rovivev::patch::Patch> patch;
    std::deque<rovivev::patch::Patch> undo;
    std::deque<rovivev::patch::Patch> redo;
    std::uint64_t edit_count = 0;
    std::uint64_t published_seen = std::numeric_limits<std::uint64_t>::max();
    std::vector<std::uint32_t> followed; // modules whose text their native module set
    bool rebuild_wanted = false;

    // Selection, focus and modes.
    std::vector<std::uint32_t> selection;
    std::optional<std::uint32_t> focused;
    std::optional<std::uint64_t> selected_cable;
    std::optional<rovivev::patch::ParamRef> learning;
    std::uint32_t learning_since = 0;
    std::optional<Status> status;

    // The variation whose knob values the frame shows and edits.
    std::uint64_t shown_variation = 0;
    Area current_area = Area::voice;
    std::optional<PointerSpot> pointer_spot;
    bool add_menu_open = false;

    // Applies one action with the frame's time; failures show as the status
    // message.
    void apply(Action action, Shared& shared, double now);

    // Puts the clip of the chosen modules on the system clipboard (through the
    // context's output) and into the process-wide holder.
    void copy(kelvane_ui::gui::Context& ctx, std::span<const std::uint32_t> ids) const;
    // Where a paste lands: under the pointer, else right of the current area's
    // modules.
    PasteSpot paste_spot() const;
    // A paste of the chosen modules just right of them, or none.
    std::optional<Action> duplicate(std::span<const std::uint32_t> ids) const;
};

// "{}." with the text's first ASCII letter upper-cased.
std::string status_text(std::string_view text);

} // namespace kelplugin::editor::patch
