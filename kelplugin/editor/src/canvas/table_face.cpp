/*
 * Paints nothing on the face; the cast avoids an unused-parameter warning.
 */
#include "special.hpp"

namespace kelplugin::editor::canvas {

void table_face(const PanelFace& p) { (void)p; }

} // namespace kelplugin::editor::canvas
