/*
 * Shows no pictures; the cast only marks the parameter as used.
 */
#include "special.hpp"

namespace kelplugin::editor::canvas {

void table_pictures(PanelControls& c) { (void)c; }

} // namespace kelplugin::editor::canvas
