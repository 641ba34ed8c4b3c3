#include "gui_host/editor/keys.hpp"

#include <algorithm>

namespace gui_host::editor {

bool HeldKeys::press(int code, kelvane_ui::gui::Key key) {
    // A held key repeats under whatever modifiers: with Shift the shell
    // reports 'A' (65) for the key that went down as 'a' (97). The code it
    // went down with stays, so its release is still seen.
    auto it = std::find_if(held_.begin(), held_.end(),
                           [&](const auto& h) { return h.first == code || h.second == key; });
    if (it != held_.end())
        return true;
    held_.emplace_back(code, key);
    return false;
}

std::vector<kelvane_ui::gui::Key> HeldKeys::release_up(const std::function<bool(int)>& is_down) {
    std::vector<kelvane_ui::gui::Key> released;
    std::vector<std::pair<int, kelvane_ui::gui::Key>> still;
    for (const auto& h : held_) {
        if (is_down(h.first)) {
            still.push_back(h);
        } else {
            released.push_back(h.second);
        }
    }
    held_ = std::move(still);
    return released;
}

} // namespace gui_host::editor
