/*
 * Leaves the face undrawn; the cast avoids an unused-parameter warning.
 */
#include "special.hpp"

namespace kelplugin::editor::canvas {

void scope_sequencer_face(const PanelFace& p) { (void)p; }

} // namespace kelplugin::editor::canvas
