#include "kelplugin/editor/animate.hpp"

#include "kelvane_ui/gui/context.hpp"

#include <algorithm>
#include <chrono>

namespace kelplugin::editor {

// Asks for another frame after 33 ms plus the last frame's time, which is held to 100 ms, so the
// wait stays between 33 and 133 ms.
void animate(kelvane_ui::gui::Context& ctx) {
    const double last = std::clamp(static_cast<double>(ctx.input().stable_dt), 0.0, 0.1);
    ctx.request_repaint_after(std::chrono::duration<double>(last + 0.033));
}

} // namespace kelplugin::editor
