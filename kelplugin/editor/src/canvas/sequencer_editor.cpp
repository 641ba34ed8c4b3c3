/*
 * Adds no controls; the cast only marks the parameter as used.
 */
#include "special.hpp"

namespace kelplugin::editor::canvas {

void sequencer_editor(PanelControls& c) { (void)c; }

} // namespace kelplugin::editor::canvas
