#pragma once

// The controls of an area's panels, put over the panel bodies and cables in
// every frame: knobs, buttons and selectors, their captions and the jack
// labels, the special kinds' editors, the title's swap, rename and delete, and
// the arrange editor. Changes leave as knob turns and actions only.

#include "special.hpp"

#include "kelplugin/editor/canvas/offered.hpp"
#include "kelplugin/editor/canvas/paint.hpp"
#include "kelplugin/editor/patch/groups.hpp"
#include "kelplugin/editor/patch/sources.hpp"

#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <tuple>
#include <vector>

namespace kelplugin::editor::canvas {

// What decides a module's swap candidates: its group key, whether it is an
// installed compiled module and whether it is a Faust kind.
using SwapKey = std::tuple<std::string, bool, bool>;

// What the pass works out once per area and shares with every panel.
struct PassState {
    std::span<const TitleRect> titles;
    const gui::Response& canvas; // the area under the controls
    std::span<const patch::LibraryFile> folder;
    const rovivev::patch::Patch* patch = nullptr;
    std::shared_ptr<const patch::Compiled> compiled;
    std::map<SwapKey, std::vector<patch::Row>> swaps;
    bool reread = false; // a title asked for the modules folder again

    // The composite definitions on offer, copied out of the folder and the
    // patch only when a swap list first needs them: most frames show none.
    std::span<const rovivev::composite::CompositeDef> offered() {
        if (!offered_cache)
            offered_cache = patch::offered(folder, patch);
        return *offered_cache;
    }
    std::optional<std::vector<rovivev::composite::CompositeDef>> offered_cache;
};

// Runs the pass over the area's panels and returns the control-hover flag.
bool controls_pass(Frame& f, gui::Ui& ui, const gui::Response& canvas,
                   std::span<const TitleRect> titles);

// A parameter's value in the shown variation, else its default.
float param_value(const Frame& f, std::uint32_t module, const rovivev::spec::Spec& spec,
                  std::uint64_t index);

// The controls of a panel that its module draws itself.
void own_controls(PanelControls& c);
// The controls of a planned panel: knobs, step and mode buttons, captions and
// the hover box.
void plan_controls(PanelControls& c);
// The names of a planned panel's free jacks.
void jack_labels(gui::Ui& ui, const PlacedPanel& panel, const rovivev::spec::Spec& spec,
                 float zoom);

// The swap candidates of a key: installed compiled modules of the group, the
// group's Faust scripts, then the group's kinds and the offered definitions.
std::vector<patch::Row> swap_rows(const SwapKey& key, const patch::Compiled& compiled,
                                  std::span<const rovivev::composite::CompositeDef> offered);
SwapKey swap_key(const rovivev::spec::Spec& spec, const rovivev::patch::ModuleInst& module,
                 const patch::Compiled& compiled);

// The title's click, double-click, delete button and swap list.
void title_widgets(PanelControls& c, PassState& s);
// The rename field over the title of the module being renamed.
void rename_field(Frame& f, gui::Ui& ui, bool& hover);
// Control k's whole cell: its placed rectangle, else one row of the grid.
patch::Rect control_cell(const patch::Cells& cells, std::size_t k);

// One box of the arrange editor: a control's cell or a free jack's square.
struct ArrangeBox {
    patch::Arranging::Grab::What what = patch::Arranging::Grab::What::param;
    std::uint64_t index = 0;
    patch::Rect rect;
};
std::vector<ArrangeBox> arrange_boxes(const patch::Plan& plan, const rovivev::spec::Spec& spec);

// The arrange editor of the panel being arranged, when it is on this area:
// the drags are taken before the panels' controls so that its boxes win over
// them, and it is painted after them.
struct ArrangeFrame {
    const PlacedPanel* panel = nullptr;
    std::vector<ArrangeBox> boxes;
    bool hovered = false;
};
ArrangeFrame arrange_input(Frame& f, gui::Ui& ui, bool& hover);
void arrange_paint(Frame& f, gui::Ui& ui, const ArrangeFrame& a);

} // namespace kelplugin::editor::canvas
