#include "gui_host/editor/keys.hpp"

#include <algorithm>

namespace gui_host::editor {

namespace {

// With Shift the shell reports 'A' (65) for the key that went down as 'a'
// (97): a key is known by its code or by its GUI key.
bool same_key(const HeldKeys::Held& h, int code, kelvane_ui::gui::Key key) {
    return h.code == code || h.key == key;
}

} // namespace

HeldKeys::Press HeldKeys::press(int code, kelvane_ui::gui::Key key, Clock::time_point now) {
    // The code a key went down with stays, so its release is still seen.
    auto h = std::find_if(held_.begin(), held_.end(),
                          [&](const Held& h) { return same_key(h, code, key); });
    if (h != held_.end()) {
        if (now - h->down_at >= repeat_hold)
            return {take_released(now), true};
        // Too soon for the key repeat: its release was lost on the way (the
        // framework takes a release and a press stamped alike for a repeat).
        Press p{take_released(now), false};
        p.released.push_back(h->key);
        h->down_at = now;
        return p;
    }
    auto it = std::find_if(released_.begin(), released_.end(),
                           [&](const Released& r) { return same_key(r.held, code, key); });
    if (it != released_.end() && now - it->up_at <= repeat_gap &&
        it->up_at - it->held.down_at >= repeat_hold) {
        held_.push_back(it->held);
        released_.erase(it);
        return {take_released(now), true};
    }
    Press p{take_released(now), false};
    // Struck again within the gap: its release goes first.
    it = std::find_if(released_.begin(), released_.end(),
                      [&](const Released& r) { return same_key(r.held, code, key); });
    if (it != released_.end()) {
        p.released.push_back(it->held.key);
        released_.erase(it);
    }
    held_.push_back({code, key, now});
    return p;
}

void HeldKeys::release_up(const std::function<bool(int)>& is_down, Clock::time_point now) {
    std::vector<Held> still;
    for (const Held& h : held_) {
        if (is_down(h.code))
            still.push_back(h);
        else
            released_.push_back({h, now});
    }
    held_ = std::move(still);
}

std::vector<kelvane_ui::gui::Key> HeldKeys::take_released(Clock::time_point now, bool at_once) {
    std::vector<kelvane_ui::gui::Key> out;
    std::erase_if(released_, [&](const Released& r) {
        if (!at_once && now - r.up_at <= repeat_gap)
            return false;
        out.push_back(r.held.key);
        return true;
    });
    return out;
}

} // namespace gui_host::editor
