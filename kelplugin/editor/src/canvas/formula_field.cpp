/*
 * Draws nothing; the cast only marks the parameter as used.
 */
#include "special.hpp"

namespace kelplugin::editor::canvas {

void formula_field(PanelControls& c) { (void)c; }

} // namespace kelplugin::editor::canvas
