#pragma once

// What an interactive rectangle did this frame.

#include "kelvane_ui/gui/geometry.hpp"
#include "kelvane_ui/gui/id.hpp"
#include "kelvane_ui/gui/layer.hpp"

#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>

namespace kelvane_ui::gui {

class Context;
class Ui;

// How far (points) a press may move and still be a click, and how long
// (seconds) a press may be held and still be a click.
inline constexpr float click_distance = 6;
inline constexpr double longest_click_time = 0.6;

// What a rectangle listens to. Hover is always sensed.
struct Sense {
    bool click = false;
    bool drag = false;
    bool focusable = false;
    // With drag: a press held for longest_click_time starts a drag where it
    // stands.
    bool hold = false;
    // The rectangle lies under the widgets placed over it later in the frame
    // (a canvas under its controls): when another widget had the pointer in
    // the last frame, this one leaves the pointer to it.
    bool under = false;
    static constexpr Sense hover() { return {}; }
    static constexpr Sense click_only() { return {true, false, true}; }
    static constexpr Sense drag_only() { return {false, true, true}; }
    static constexpr Sense click_and_drag() { return {true, true, true}; }
};

struct Response {
    Context* ctx = nullptr;
    Id id;
    Rect rect;
    Layer layer = Layer::middle;
    Sense sense;

    bool hovered = false;
    // A pointer button went down on the rectangle and is still held.
    bool pressed = false;
    // Released without moving far, or activated by Enter or Space while focused.
    bool clicked = false;
    bool secondary_clicked = false;
    bool middle_clicked = false;
    // The second click of a quick pair (together with clicked).
    bool double_clicked = false;
    bool drag_started = false;
    // Held and moved past the drag threshold; drag_delta is this frame's move,
    // and in the frame the drag starts the move from the press, so that a
    // drag's deltas add up to the whole way the pointer went, however its
    // moves fell into frames.
    bool dragged = false;
    bool drag_stopped = false;
    Vec2 drag_delta;
    // Set by the widget when it changed its value.
    bool changed = false;
    bool has_focus = false;
    // A text field gave up the keyboard focus this frame.
    bool lost_focus = false;

    void mark_changed() { changed = true; }
    void request_focus() const;
    void surrender_focus() const;
    // A tooltip with the text (or the UI) while hovered and no button is held.
    const Response& on_hover_text(std::string_view text) const;
    const Response& on_hover_ui(const std::function<void(Ui&)>& add) const;
    // Opens a menu at the pointer on a secondary click and shows it while open;
    // true while it is open. It closes at a click outside it or on Escape.
    bool context_menu(const std::function<void(Ui&)>& add) const;
    // A popup under the rectangle (over it where it is cramped below and fits
    // there), at least `min_width` wide, under its own id: `toggle` opens it,
    // or closes it when open (also when the press of that click already
    // closed it). It closes at a click anywhere else or on Escape; true while
    // it is open. Like every popup and menu it stays inside the window, moved
    // in as far as it takes, its content scrolling where it is taller.
    bool popup_below(Id popup, bool toggle, float min_width,
                     const std::function<void(Ui&)>& add) const;
    // The same popup with its top-left corner at `at`, or with `above` its
    // bottom-left corner there.
    bool popup_at(Id popup, bool toggle, float min_width, Vec2 at, bool above,
                  const std::function<void(Ui&)>& add) const;

private:
    // The popup at `at` as popup_at places it; where it is cramped there and
    // fits above `or_above`, with its bottom-left corner at that height.
    bool open_popup(Id popup, bool toggle, float min_width, Vec2 at, bool above,
                    std::optional<float> or_above, const std::function<void(Ui&)>& add) const;
    // Shows an open popup's content (under the library's id); false when it
    // is closed.
    static bool show_open(Context& ctx, std::uint32_t popup, const std::function<void(Ui&)>& add);
};

} // namespace kelvane_ui::gui
