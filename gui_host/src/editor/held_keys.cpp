/*
 * Remembers which GUI key each held key code went down as, so that repeats and the release report
 * that same key even if the code would by then convert to another.
 */
#include "gui_host/editor/keys.hpp"

#include <algorithm>

namespace gui_host::editor {

HeldKeys::Press HeldKeys::press(unsigned int code, kelvane_ui::gui::Key key) {
    auto h =
        std::find_if(held_.begin(), held_.end(), [&](const Held& h) { return h.code == code; });
    if (h != held_.end())
        return {h->key, true};
    held_.push_back({code, key});
    return {key, false};
}

std::optional<kelvane_ui::gui::Key> HeldKeys::release(unsigned int code) {
    auto h =
        std::find_if(held_.begin(), held_.end(), [&](const Held& h) { return h.code == code; });
    if (h == held_.end())
        return std::nullopt;
    // Copied out before the erase, which invalidates h.
    const kelvane_ui::gui::Key key = h->key;
    held_.erase(h);
    return key;
}

std::vector<kelvane_ui::gui::Key> HeldKeys::release_all() {
    std::vector<kelvane_ui::gui::Key> out;
    for (const Held& h : held_)
        out.push_back(h.key);
    held_.clear();
    return out;
}

} // namespace gui_host::editor
