/*
 * Marks a macro's cell for MIDI learn using the patch view's own ring drawing.
 */
#include "kelplugin/editor/patch/knob.hpp"
#include "kelplugin/editor/play.hpp"

namespace kelplugin::editor::play {

void macro_learning_ring(gui::Ui& ui, gui::Rect cell, std::uint8_t k) {
    patch::learning_ring(ui, cell, rovivev::patch::ParamRef::macro(k));
}

} // namespace kelplugin::editor::play
