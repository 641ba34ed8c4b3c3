#pragma once

// Drags as a window may hand them on, for tests that feed them cut into
// frames in every way there is (FrameDriver::feed, every_cut).

#include "kelvane_ui/gui/input.hpp"

#include <functional>
#include <string>
#include <vector>

namespace kelvane_ui::testing {

struct DragBatch {
    const char* what;
    std::vector<gui::Event> events;
};

// Drags with the primary button from `from` in moves of `step` (at most
// three of them): the moves and the release; the pointer coming onto the
// widget first; let go a move beyond the last one; there and back, then the
// pointer going away (to `away`) after the release; and one in eight moves of
// a tenth of `step`, the first of which stay within the click distance when
// `step` is 20 points long.
std::vector<DragBatch> drag_batches(gui::Vec2 from, gui::Vec2 step, gui::Vec2 away);

// Drags as above with Shift going down and up inside them, each event
// carrying the modifiers held when it happened: Shift held from before the
// press and let go before the last move; pressed mid-drag; let go only after
// the release; and the drag in small moves, Shift held all through it.
std::vector<DragBatch> shift_drag_batches(gui::Vec2 from, gui::Vec2 step);

// Where a drag leaves a widget: `events` fed cut as given, from the widget's
// first state.
using DragResult =
    std::function<float(const std::vector<gui::Event>& events, const std::vector<bool>& cuts)>;

struct CutsCompared {
    float paced = 0;                 // one event a frame
    std::vector<std::string> differ; // the cuts that end elsewhere, with where
};
// The drag one event a frame, and every cut of it that leaves the widget
// more than `tolerance` away from there.
CutsCompared compare_cuts(const std::vector<gui::Event>& events, const DragResult& result,
                          float tolerance);

// The events and where the frames fall between them: "press, move | release",
// "Backspace, Backspace repeat | Backspace up".
std::string shown_cut(const std::vector<gui::Event>& events, const std::vector<bool>& cuts);

} // namespace kelvane_ui::testing
