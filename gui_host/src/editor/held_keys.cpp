#include "gui_host/editor/keys.hpp"

#include <algorithm>

namespace gui_host::editor {

namespace {

// With Shift the shell reports 'A' (65) for the key that went down as 'a'
// (97): a key is known by its code or by its GUI key.
bool same_key(const HeldKeys::Entry& e, int code, kelvane_ui::gui::Key key) {
    return e.first == code || e.second == key;
}

} // namespace

bool HeldKeys::press(int code, kelvane_ui::gui::Key key) {
    // The code a key went down with stays, so its release is still seen.
    if (std::any_of(held_.begin(), held_.end(),
                    [&](const Entry& e) { return same_key(e, code, key); }))
        return true;
    // Let go and down again before the release was handed on: the shell's key
    // repeat, which can come as a release and a press together.
    auto it = std::find_if(released_.begin(), released_.end(),
                           [&](const Released& r) { return same_key(r.entry, code, key); });
    if (it != released_.end()) {
        held_.push_back(it->entry);
        released_.erase(it);
        return true;
    }
    held_.emplace_back(code, key);
    return false;
}

void HeldKeys::release_up(const std::function<bool(int)>& is_down) {
    std::vector<Entry> still;
    for (const Entry& h : held_) {
        if (is_down(h.first))
            still.push_back(h);
        else
            released_.push_back({h, false});
    }
    held_ = std::move(still);
}

std::vector<kelvane_ui::gui::Key> HeldKeys::take_released(bool at_once) {
    std::vector<kelvane_ui::gui::Key> out;
    std::vector<Released> waiting;
    for (Released& r : released_) {
        if (at_once || r.waited)
            out.push_back(r.entry.second);
        else
            waiting.push_back({r.entry, true});
    }
    released_ = std::move(waiting);
    return out;
}

} // namespace gui_host::editor
