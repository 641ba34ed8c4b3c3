#pragma once

// The editor's view of the patch being edited: its own copy of the patch, the
// undo and redo snapshots, the selection, the status message and the place
// where pastes land. Every change of the patch goes through apply().

#include "kelplugin/editor/backdrop.hpp"
#include "kelplugin/editor/canvas/state.hpp"
#include "kelplugin/editor/module_options/live.hpp"
#include "kelplugin/editor/module_options/options.hpp"
#include "kelplugin/editor/module_options/screen.hpp"
#include "kelplugin/editor/patch/action.hpp"
#include "kelplugin/editor/patch/drawings.hpp"
#include "kelplugin/editor/patch/library.hpp"
#include "kelplugin/editor/patch/making.hpp"
#include "kelplugin/editor/patch/module_browser.hpp"
#include "kelplugin/editor/patch/turns.hpp"
#include "kelplugin/engine.hpp"
#include "kelplugin/shared.hpp"
#include "kelvane_ui/gui/geometry.hpp"
#include "kelvane_ui/pending_task.hpp"
#include "rovivev/composite/composite.hpp"
#include "rovivev/patch/patch.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace kelvane_ui::gui {
class Context;
class Ui;
} // namespace kelvane_ui::gui

namespace rovivev {
class Lights;
}

namespace kelplugin {
class KelParams;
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

// What widgets hand back during one frame; applied after the canvas.
struct FrameLists {
    std::vector<Action> actions;
    std::vector<KnobTurn> turns;
};

// What one area's canvas reports for the frame: whether one of its controls
// was hovered or dragged, and the modules its menu asked to make a module of.
struct AreaFrame {
    bool busy = false;
    std::optional<std::vector<std::uint32_t>> make;
};

// A pending request to fit the patch into view, which the canvas carries out.
enum class Fit : std::uint8_t { asked = 0, start = 1, done = 2 };

// The panel of a module made of modules while the user arranges it.
struct Arranging {
    enum class Outcome : std::uint8_t { finish = 0, reset = 1, cancel = 2, arranging = 3 };
    std::string kind; // "composite/" and the definition's name
    rovivev::composite::Layout layout;
    std::optional<rovivev::composite::Layout> before;
    std::uint32_t module = 0;
    Outcome outcome = Outcome::arranging;
    // What the arrange editor's drag holds: a box with its index, or the
    // panel's bottom edge; and where the press was in the box (panel units).
    struct Grab {
        enum class What : std::uint8_t { param, mode, input, output, edge };
        What what = What::edge;
        std::uint64_t index = 0;
        float dx = 0.0f;
        float dy = 0.0f;
    };
    std::optional<Grab> grab;
};

// The zoom range of the areas.
inline constexpr float min_zoom = 0.3f;
inline constexpr float max_zoom = 2.0f;

struct PatchView {
    // The edited patch and its history.
    std::optional<rovivev::patch::Patch> patch;
    std::deque<rovivev::patch::Patch> undo;
    std::deque<rovivev::patch::Patch> redo;
    std::uint64_t edit_count = 0;
    std::uint64_t published_seen = std::numeric_limits<std::uint64_t>::max();
    std::vector<std::uint32_t> followed; // modules whose text their native module set
    bool knob_gesture_snapshot = false;  // the knob gesture in progress has its undo step
    bool knob_edit_unsaved = false;      // a knob turn is not handed to keep_edit yet

    // The engine rebuild: one at a time; edits meanwhile fold into one more.
    bool rebuild_wanted = false;
    std::unique_ptr<kelvane_ui::background::PendingTask<Built>> rebuild;
    std::optional<std::uint64_t> rebuild_started_at; // the edit count then
    std::uint64_t rebuild_published = 0;             // published_seen then
    std::shared_ptr<const rovivev::Lights> lights;

    // Selection, focus and modes.
    std::vector<std::uint32_t> selection;
    std::optional<std::uint32_t> focused;
    std::optional<std::uint64_t> selected_cable;
    std::optional<std::uint8_t> macro_being_set; // knob turns set this macro's ranges
    std::optional<rovivev::patch::ParamRef> learning;
    std::uint32_t learning_since = 0;
    std::optional<std::uint64_t> pending_variation; // picked in the toolbar, for the editor frame
    std::optional<Arranging> arranging;
    std::optional<Status> status;

    // Layout of the view; index 0 is the voice area, 1 the FX area.
    float zoom = 1.0f;
    Fit fit = Fit::start;
    std::array<kelvane_ui::gui::Vec2, 2> scroll{};
    std::array<std::optional<kelvane_ui::gui::Rect>, 2> area_rects;
    bool voice_shown = true;
    bool fx_shown = false;
    float voice_share = 0.6f;
    bool show_cables = true;
    bool layout_changed = false;

    // The variation whose knob values the frame shows and edits.
    std::uint64_t shown_variation = 0;
    Area current_area = Area::voice;
    std::optional<PointerSpot> pointer_spot;
    bool add_menu_open = false;
    canvas::State canvas_state;  // the areas' drag, menu target and browser
    backdrop::Backdrop backdrop; // the look's picture under both areas

    // The canvas frame: both areas' rectangle and whether an area's control
    // was busy in the last frame; the browser panel (open while add_menu_open)
    // and whether it showed in the last frame; the make-module dialog and the
    // modules folder it checks names against (read again when the time is
    // none or 2 seconds old).
    kelvane_ui::gui::Rect body{
        {std::numeric_limits<float>::infinity(), std::numeric_limits<float>::infinity()},
        {-std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity()}};
    bool areas_busy = false;
    bool browser_shown = false;
    BrowserPanel browser_panel;
    std::optional<Making> making;
    std::vector<LibraryFile> folder;
    std::optional<double> folder_read;

    // Native modules: the screen that has the keyboard, the channels to the
    // "module-screen" and "module-menu" threads, and the option menu shown.
    std::optional<module_options::ScreenOwner> keyboard_module;
    module_options::ScreenEvents screen_events;
    module_options::LiveChoices live_choices;
    std::optional<module_options::Options> options;
    // The pictures of own panels and the native screens drawn on them.
    Pictures pictures;
    Drawings drawings;

    // Draws the areas, the toolbar and the popups; widgets append to the
    // frame's lists. Tests put a scripted canvas here; empty draws the view's
    // own canvas.
    std::function<void(PatchView&, kelvane_ui::gui::Ui&, kelvane_ui::gui::Rect,
                       std::uint64_t variation, FrameLists&)>
        canvas_override;

    // One editor frame of the patch card: follows the plug-in's patch, draws the
    // canvas, then applies the frame's shortcuts, knob turns and actions and
    // starts a rebuild when an edit wants one.
    void show(kelvane_ui::gui::Ui& ui, kelvane_ui::gui::Rect rect, KelParams& params,
              Shared& shared);
    // Adopts a patch the plug-in side published, takes the engine's lights,
    // hands a finished engine over and starts a wanted rebuild.
    void tick(KelParams& params, Shared& shared);
    // Adopts the published patch when it is not the one this view last saw.
    void follow(Shared& shared);
    // Starts a rebuild when one is wanted and none runs.
    void start_rebuild(Shared& shared);

    // Sets the zoom (held to 0.3..2.0), keeping each known area's centre.
    void zoom_to(float z);
    // The MIDI-learn prompt, or none.
    std::optional<std::string> learning_text() const;

    // The variation a frame shows: the host's Variation parameter when the
    // patch has it, else the patch's active one.
    std::uint64_t variation_shown(double host_variation) const;

    // The canvas (areas, toolbar, popups) of the view itself.
    void canvas(kelvane_ui::gui::Ui& ui, kelvane_ui::gui::Rect rect, std::uint64_t variation,
                FrameLists& lists);

    // The toolbar row of the card.
    void head(kelvane_ui::gui::Ui& ui, kelvane_ui::gui::Rect card, std::uint64_t variation,
              std::vector<Action>& actions);
    // Opens the make-module dialog for the modules, or says why not.
    void start_making(std::span<const std::uint32_t> ids);
    // The dialog's make step after "Make module" was clicked.
    void finish_making(std::uint64_t variation, std::vector<Action>& actions);
    // The make-module card over the right of the patch body.
    void make_card(kelvane_ui::gui::Ui& ui, std::uint64_t variation, std::vector<Action>& actions);

    // One area (voice or FX) with its modules, cables and menus; edits go to
    // the two lists. With no patch it draws nothing.
    AreaFrame area_canvas(kelvane_ui::gui::Ui& ui, kelvane_ui::gui::Rect rect, Area area,
                          bool both_shown, bool wheel_taken, std::uint64_t variation,
                          std::vector<Action>& actions, std::vector<KnobTurn>& edits);
    // The module browser side panel in `rect`; a choice appends one add action.
    void browser(kelvane_ui::gui::Ui& ui, kelvane_ui::gui::Rect rect, std::vector<Action>& actions);

    // Applies one action with the frame's time; failures show as the status
    // message.
    void apply(Action action, Shared& shared, double now);
    // Writes the frame's knob turns into the shown variation and sends them to
    // the engine; a whole gesture makes one undo step.
    void turn_knobs(std::span<const KnobTurn> turns, Shared& shared);
    // Ends the knob gesture once no pointer button is held: the patch goes to
    // keep_edit once when a turn changed it.
    void end_knob_gesture(Shared& shared);

    // Puts the clip of the chosen modules on the system clipboard (through the
    // context's output) and into the process-wide holder.
    void copy(kelvane_ui::gui::Context& ctx, std::span<const std::uint32_t> ids) const;
    // Where a paste lands: under the pointer, else right of the current area's
    // modules.
    PasteSpot paste_spot() const;
    // A paste of the chosen modules just right of them, or none.
    std::optional<Action> duplicate(std::span<const std::uint32_t> ids) const;

    // The modules that copy, cut, duplicate and delete act on: the selection
    // when it holds the focused module, else the focused module alone.
    std::vector<std::uint32_t> chosen() const;

    // Turns this frame's keyboard shortcuts and clipboard events into actions
    // appended to the list (or into zoom, fit and cable-view changes).
    void shortcuts(kelvane_ui::gui::Ui& ui, FrameLists& lists);

    // Hands this frame's keys to the native screen that has the keyboard,
    // holding the focus for it; Escape or a pointer press takes it back.
    void screen_keys(kelvane_ui::gui::Ui& ui);
    // Takes the native helper threads' answers without waiting: knob turns
    // into the list, final state texts as live text edits, and a fresh menu
    // for the live option menu shown.
    void native_results(FrameLists& lists);

private:
    void arrangement_step(kelvane_ui::gui::Ui& ui, Shared& shared, double now);
    void start_arranging(std::uint32_t module);
    void receive_rebuild(KelParams& params, Shared& shared);
    void push_undo(rovivev::patch::Patch snapshot);
};

// "{}." with the text's first ASCII letter upper-cased.
std::string status_text(std::string_view text);

} // namespace kelplugin::editor::patch
