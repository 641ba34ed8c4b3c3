#pragma once

// Keeping moving things (meters, lights, screens) moving without input.

namespace kelvane_ui::gui {
class Context;
}

namespace kelplugin::editor {

// Asks for another frame shortly: after the last frame's time (at most 0.1 s)
// plus 33 ms.
void animate(kelvane_ui::gui::Context& ctx);

} // namespace kelplugin::editor
