#include "gui/impl.hpp"

#include <algorithm>
#include <cmath>

namespace kelvane_ui::gui {

namespace {

constexpr double double_click_time = 0.3;
constexpr float double_click_distance = 6;
constexpr float points_per_line = 40;

// Keys a locked focus keeps from the library's navigation and text fields.
bool is_navigation_key(Key k) {
    return k == Key::Tab || k == Key::ArrowDown || k == Key::ArrowLeft || k == Key::ArrowRight ||
           k == Key::ArrowUp || k == Key::Escape;
}

// Where a press, or the first finger's touch, puts the pointer down.
std::optional<Vec2> press_position(const Context::Impl& im, const Event& e) {
    std::optional<Vec2> at;
    if (const auto* b = std::get_if<event::PointerButtonEvent>(&e); b && b->pressed)
        at = b->pos;
    if (const auto* t = std::get_if<event::Touch>(&e);
        t && t->phase == TouchPhase::start && !im.touch_id)
        at = t->pos;
    return at && at->is_finite() ? at : std::nullopt;
}

// The modifiers held with a key, a button or the wheel, as its event carries them.
std::optional<Modifiers> carried_modifiers(const Event& e) {
    if (const auto* k = std::get_if<event::KeyEvent>(&e))
        return k->modifiers;
    if (const auto* b = std::get_if<event::PointerButtonEvent>(&e))
        return b->modifiers;
    if (const auto* w = std::get_if<event::Wheel>(&e))
        return w->modifiers;
    return std::nullopt;
}

bool changes_buttons(const Event& e) {
    if (std::holds_alternative<event::PointerButtonEvent>(e))
        return true;
    if (const auto* t = std::get_if<event::Touch>(&e))
        return t->phase != TouchPhase::move;
    return false;
}

// Whether the event takes the pointer away from `at` (or out of the window).
bool moves_pointer(const Event& e, const std::optional<Vec2>& at) {
    if (const auto* m = std::get_if<event::PointerMoved>(&e))
        return !at || m->pos != *at;
    if (const auto* t = std::get_if<event::Touch>(&e))
        return t->phase == TouchPhase::move && (!at || t->pos != *at);
    return std::holds_alternative<event::PointerGone>(e) && at.has_value();
}

// Whether a press at `time` is the second of a quick pair.
bool take_double_click(Context::Impl& im, Vec2 pos, double time) {
    bool is_double = time - im.last_click_time <= double_click_time &&
                     (pos - im.last_click_pos).length() <= double_click_distance;
    if (is_double) {
        im.last_click_time = -1e9;
    } else {
        im.last_click_time = time;
        im.last_click_pos = pos;
    }
    return is_double;
}

// A change of button `b` made at `time` (never later than the frame): the
// time tells a double-click; a press is held from the frame that takes it.
void set_button(Context::Impl& im, int b, bool down, Vec2 pos, double time) {
    auto& p = im.input.pointer;
    if (p.down[b] == down)
        return;
    p.down[b] = down;
    if (down) {
        p.pressed[b] = true;
        p.press_origin = pos;
        p.press_time = im.input.time;
        if (b == 0)
            p.double_pressed = take_double_click(im, pos, time);
    } else {
        p.released[b] = true;
    }
}

bool text_field_active() {
    const ImGuiContext& g = *GImGui;
    return g.ActiveId != 0 && g.ActiveId == g.InputTextState.ID;
}

// A shortcut for the library's text field (copy, cut) held down for one frame.
void tap_key(Context::Impl& im, Key k) {
    im.input.keys_down[static_cast<std::size_t>(k)] = true;
    im.release_next.push_back(k);
}

std::string without_controls(std::string_view text) {
    std::string out;
    for (char c : text) {
        if (static_cast<unsigned char>(c) >= 0x20 && c != 0x7f)
            out += c;
    }
    return out;
}

} // namespace

// Takes this frame's share of the queued events and hands it to the library.
// The library sees buttons and keys as held or not once a frame, so a share
// ends before a second change of the pointer buttons, and before a press of a
// key that the library must first see let go (it was down in the last frame,
// or went down and up in this share): two quick presses are two frames apart.
// What lies under the pointer is known from the frame before, so a press at
// another place than the last frame's waits a frame, with the pointer moved
// there: a move and a click between two frames click what lies there. The
// library also sees a change of the buttons where the pointer is at the end
// of the share, so a share ends before the pointer moves on after one: a
// click and a move away, or a press and the first moves of a drag, bunched
// into one frame still press and release where the button went down and up.
// The library sees one set of modifiers a frame, so a share also ends before an
// event that carries other modifiers than one already in it: a key reaches the
// frame with the modifiers it was pressed with, however the events bunch up
// (Ctrl let go before A, both handed on in one frame: A goes down with Ctrl,
// and its release follows in the next frame).
void feed_input(Context::Impl& im, const RawInput& raw, double now, Vec2 screen) {
    ImGuiIO& io = ImGui::GetIO();
    for (const Event& e : raw.events)
        im.queued.push_back(e);

    const std::array<bool, static_cast<std::size_t>(Key::count)> seen = im.input.keys_down;
    for (Key k : im.release_next)
        im.input.keys_down[static_cast<std::size_t>(k)] = false;
    im.release_next.clear();
    const auto must_wait = [&](const Event& e) {
        const auto* k = std::get_if<event::KeyEvent>(&e);
        if (k == nullptr || !k->pressed || k->repeat)
            return false;
        const auto i = static_cast<std::size_t>(k->key);
        if (i == 0 || i >= seen.size())
            return false;
        if (im.input.keys_down[i])
            return std::find(im.release_next.begin(), im.release_next.end(), k->key) !=
                   im.release_next.end();
        return seen[i];
    };

    auto& p = im.input.pointer;
    p.pressed = {};
    p.double_pressed = false;
    p.released = {};
    std::optional<Vec2> before = im.pointer_pos;
    im.input.time = now;
    im.input.events.clear();
    im.input.modifiers = raw.modifiers;
    im.input.focused = raw.focused;
    im.input.dropped_files = raw.dropped_files;
    im.input.hovered_files = raw.hovered_files;
    bool button_changed = false;
    std::optional<Modifiers> share_modifiers;
    bool ctrl_tap = false;
    Vec2 wheel_points;

    while (!im.queued.empty()) {
        const Event& e = im.queued.front();
        if (button_changed && moves_pointer(e, im.pointer_pos))
            break;
        if (changes_buttons(e)) {
            if (button_changed)
                break;
            button_changed = true;
        }
        if (must_wait(e))
            break;
        const std::optional<Modifiers> carried = carried_modifiers(e);
        if (carried && share_modifiers && *carried != *share_modifiers)
            break;
        if (const std::optional<Vec2> at = press_position(im, e); at && at != before) {
            im.pointer_pos = *at;
            im.input.events.emplace_back(std::in_place_type<event::PointerMoved>, *at);
            break;
        }
        if (carried) {
            share_modifiers = carried;
            im.input.modifiers = *carried;
        }
        im.input.events.push_back(e);
        im.queued.pop_front();
        const Event& ev = im.input.events.back();

        if (const auto* k = std::get_if<event::KeyEvent>(&ev)) {
            auto i = static_cast<std::size_t>(k->key);
            if (i == 0 || i >= static_cast<std::size_t>(Key::count))
                continue;
            if (k->pressed) {
                im.input.keys_down[i] = true;
            } else if (im.input.key_pressed(k->key)) {
                im.release_next.push_back(k->key); // seen down for this frame first
            } else {
                im.input.keys_down[i] = false;
            }
        } else if (const auto* t = std::get_if<event::Text>(&ev)) {
            io.AddInputCharactersUTF8(without_controls(t->text).c_str());
        } else if (const auto* paste = std::get_if<event::Paste>(&ev)) {
            io.AddInputCharactersUTF8(without_controls(paste->text).c_str());
        } else if (std::holds_alternative<event::Copy>(ev) ||
                   std::holds_alternative<event::Cut>(ev)) {
            if (text_field_active()) {
                tap_key(im, std::holds_alternative<event::Copy>(ev) ? Key::C : Key::X);
                ctrl_tap = true;
            }
        } else if (const auto* w = std::get_if<event::Wheel>(&ev)) {
            float scale = w->unit == WheelUnit::point  ? 1.0f
                          : w->unit == WheelUnit::line ? points_per_line
                                                       : screen.y;
            Vec2 d = w->delta * scale;
            if (d.is_finite())
                wheel_points += d;
        } else if (const auto* m = std::get_if<event::PointerMoved>(&ev)) {
            if (m->pos.is_finite())
                im.pointer_pos = m->pos;
        } else if (const auto* b = std::get_if<event::PointerButtonEvent>(&ev)) {
            if (b->pos.is_finite())
                im.pointer_pos = b->pos;
            int bi = static_cast<int>(b->button);
            const double at = b->time && std::isfinite(*b->time) ? std::min(*b->time, im.input.time)
                                                                 : im.input.time;
            if (bi >= 0 && bi < pointer_button_count)
                set_button(im, bi, b->pressed, im.pointer_pos.value_or(Vec2{}), at);
        } else if (std::holds_alternative<event::PointerGone>(ev)) {
            im.pointer_pos.reset();
        } else if (const auto* touch = std::get_if<event::Touch>(&ev)) {
            // The first finger is the pointer; others are ignored.
            if (im.touch_id && *im.touch_id != touch->id)
                continue;
            if (touch->pos.is_finite())
                im.pointer_pos = touch->pos;
            if (touch->phase == TouchPhase::start) {
                im.touch_id = touch->id;
                set_button(im, 0, true, im.pointer_pos.value_or(Vec2{}), im.input.time);
            } else if (touch->phase == TouchPhase::end || touch->phase == TouchPhase::cancel) {
                im.touch_id.reset();
                set_button(im, 0, false, im.pointer_pos.value_or(Vec2{}), im.input.time);
                if (touch->phase == TouchPhase::cancel)
                    im.pointer_pos.reset();
            }
        }
    }

    p.pos = im.pointer_pos;
    p.delta = (before && im.pointer_pos) ? *im.pointer_pos - *before : Vec2{};

    io.MousePos = im.pointer_pos ? to_imgui(*im.pointer_pos) : ImVec2(-FLT_MAX, -FLT_MAX);
    for (int b = 0; b < pointer_button_count; ++b)
        io.MouseDown[b] = p.down[b];
    io.MouseWheel = wheel_points.y / points_per_line;
    io.MouseWheelH = wheel_points.x / points_per_line;
    io.KeyCtrl = im.input.modifiers.ctrl || ctrl_tap;
    io.KeyShift = im.input.modifiers.shift;
    io.KeyAlt = im.input.modifiers.alt;
    io.KeySuper = false;
    bool locked = im.focused && im.focus_locked;
    for (std::size_t k = 0; k < static_cast<std::size_t>(Key::count); ++k) {
        io.KeysDown[k] =
            im.input.keys_down[k] && !(locked && is_navigation_key(static_cast<Key>(k)));
    }
    if (locked) {
        // Text typed into a locked widget is not for the library's text fields.
        io.InputQueueCharacters.resize(0);
    }
}

} // namespace kelvane_ui::gui
