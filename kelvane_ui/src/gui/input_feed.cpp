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

// A move of the pointer (the last finger's move counts).
bool moves_pointer(const Event& e) {
    if (std::holds_alternative<event::PointerMoved>(e) ||
        std::holds_alternative<event::PointerGone>(e))
        return true;
    const auto* t = std::get_if<event::Touch>(&e);
    return t != nullptr && t->phase == TouchPhase::move;
}

bool changes_buttons(const Event& e) {
    if (std::holds_alternative<event::PointerButtonEvent>(e))
        return true;
    if (const auto* t = std::get_if<event::Touch>(&e))
        return t->phase != TouchPhase::move;
    return false;
}

// Whether a press at `time` is the second of a quick pair: the window
// system's times of both presses tell, however late their frames come.
bool take_double_click(Context::Impl& im, Vec2 pos, double time) {
    const double since = time - im.last_click_time;
    bool is_double = since >= 0 && since <= double_click_time &&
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

// Keys the library's text field edits with, whatever modifiers are held.
bool is_editing_key(Key k) {
    switch (k) {
    case Key::Tab:
    case Key::ArrowDown:
    case Key::ArrowLeft:
    case Key::ArrowRight:
    case Key::ArrowUp:
    case Key::PageUp:
    case Key::PageDown:
    case Key::Home:
    case Key::End:
    case Key::Insert:
    case Key::Delete:
    case Key::Backspace:
    case Key::Enter:
    case Key::Escape:
        return true;
    default:
        return false;
    }
}

bool is_clipboard(const Event& e) {
    return std::holds_alternative<event::Copy>(e) || std::holds_alternative<event::Cut>(e) ||
           std::holds_alternative<event::Paste>(e);
}

// What an event is to the library's text field while it edits. The field
// takes all of a frame's text first and then one command (an editing key, a
// key with Ctrl, a clipboard event); under Ctrl (without Alt) it takes no
// text at all.
struct ForField {
    bool command = false;
    bool under_ctrl = false;
};

ForField for_field(const Event& e) {
    if (const auto* k = std::get_if<event::KeyEvent>(&e)) {
        if (!k->pressed || k->repeat)
            return {};
        return {k->modifiers.ctrl || is_editing_key(k->key),
                k->modifiers.ctrl && !k->modifiers.alt};
    }
    if (is_clipboard(e))
        return {true, true};
    return {};
}

// A shortcut for the library's text field (copy, cut, paste) held down for
// one frame.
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
// ends before a second change of the pointer buttons, and before a move after
// a change (a click and a move away from it are a click where it happened,
// never a drag, however late the frame comes). What lies under the
// pointer is known from the frame before, so a press at another place than
// the last frame's waits a frame, with the pointer moved there: a move and a
// click between two frames click what lies there; text and keys after a
// press wait for the frame after it too, as the press may move the keyboard
// focus.
//
// While none of the library's text fields edits, a share also ends before a
// press of a key that the library must first see let go (it was down in the
// last frame, or went down and up in this share): two quick presses are two
// frames apart. The library sees one set of modifiers a frame, so a share
// ends before an event that carries other modifiers than one already in it:
// a key reaches the frame with the modifiers it was pressed with, however the
// events bunch up (Ctrl let go before A, both handed on in one frame: A goes
// down with Ctrl, and its release follows in the next frame).
//
// While a text field edits, it takes a frame's text before its keys, and one
// editing command a frame: a share holds text, then at most one command, so
// that Enter, BackSpace, the arrows and the shortcuts land among the typed
// characters in the order they came, however many came between two frames.
// Only commands, buttons and the wheel hold the frame to their modifiers: a
// Shift that came and went between the characters costs no frame.
void feed_input(Context::Impl& im, const RawInput& raw, double now, Vec2 screen) {
    ImGuiIO& io = ImGui::GetIO();
    for (const Event& e : raw.events)
        im.queued.push_back(e);
    im.paste_text.reset();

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
    const bool editing = text_field_active();
    // The adapter's own many-line field takes the frame's events one by one
    // in their order: no key waits for a frame of its own there, and only
    // what the frame's modifiers are read for (buttons, the wheel, shortcuts)
    // holds the frame to them.
    const bool own_field = !editing && im.focused && im.focus_locked;
    // Keys that went down in this share: the library takes each as a new press.
    std::array<bool, static_cast<std::size_t>(Key::count)> struck{};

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
    bool button_pressed = false;
    bool commanded = false; // the text field has its command for this frame
    bool has_text = false;
    std::optional<Modifiers> share_modifiers;
    std::optional<Modifiers> loose_modifiers; // carried by events that don't bind the frame
    bool ctrl_tap = false;
    Vec2 wheel_points;

    while (!im.queued.empty()) {
        const Event& e = im.queued.front();
        const bool is_text = std::holds_alternative<event::Text>(e);
        const auto* key = std::get_if<event::KeyEvent>(&e);
        if (button_pressed && (is_text || (key != nullptr && key->pressed)))
            break;
        if (button_changed && moves_pointer(e))
            break;
        if (changes_buttons(e)) {
            if (button_changed || (editing && (has_text || commanded)))
                break;
            button_changed = true;
        }
        const ForField field = editing ? for_field(e) : ForField{};
        if (editing) {
            if (commanded && (field.command || is_text))
                break;
            if (field.under_ctrl && has_text)
                break;
        } else if (!own_field && must_wait(e)) {
            break;
        }
        std::optional<Modifiers> carried = carried_modifiers(e);
        if (editing && is_clipboard(e))
            carried = Modifiers{false, true, false};
        const bool shortcut =
            key != nullptr && key->pressed && (key->modifiers.ctrl || key->modifiers.alt);
        const bool binds = (!editing && !own_field) || field.command || changes_buttons(e) ||
                           std::holds_alternative<event::Wheel>(e) || (own_field && shortcut);
        if (binds && carried && share_modifiers && *carried != *share_modifiers)
            break;
        if (const std::optional<Vec2> at = press_position(im, e); at && at != before) {
            im.pointer_pos = *at;
            im.input.events.emplace_back(std::in_place_type<event::PointerMoved>, *at);
            break;
        }
        if (carried && binds) {
            share_modifiers = carried;
            im.input.modifiers = *carried;
        } else if (carried) {
            loose_modifiers = carried;
        }
        commanded = commanded || field.command;
        has_text = has_text || is_text;
        im.input.events.push_back(e);
        im.queued.pop_front();
        const Event& ev = im.input.events.back();

        if (const auto* k = std::get_if<event::KeyEvent>(&ev)) {
            auto i = static_cast<std::size_t>(k->key);
            if (i == 0 || i >= static_cast<std::size_t>(Key::count))
                continue;
            if (k->pressed) {
                im.input.keys_down[i] = true;
                struck[i] = struck[i] || !k->repeat;
            } else if (im.input.key_pressed(k->key) || struck[i]) {
                // Seen down for this frame first (also a key a clipboard
                // event holds down for the library).
                im.release_next.push_back(k->key);
            } else {
                im.input.keys_down[i] = false;
            }
        } else if (const auto* t = std::get_if<event::Text>(&ev)) {
            io.AddInputCharactersUTF8(without_controls(t->text).c_str());
        } else if (is_clipboard(ev)) {
            if (editing) {
                // The library's own shortcut, with the paste's text as the
                // clipboard's for this frame.
                const Key k = std::holds_alternative<event::Copy>(ev)  ? Key::C
                              : std::holds_alternative<event::Cut>(ev) ? Key::X
                                                                       : Key::V;
                if (const auto* paste = std::get_if<event::Paste>(&ev))
                    im.paste_text = paste->text;
                tap_key(im, k);
                struck[static_cast<std::size_t>(k)] = true;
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
            button_pressed = button_pressed || b->pressed;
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
                button_pressed = true;
                set_button(im, 0, true, im.pointer_pos.value_or(Vec2{}), im.input.time);
            } else if (touch->phase == TouchPhase::end || touch->phase == TouchPhase::cancel) {
                im.touch_id.reset();
                set_button(im, 0, false, im.pointer_pos.value_or(Vec2{}), im.input.time);
                if (touch->phase == TouchPhase::cancel)
                    im.pointer_pos.reset();
            }
        }
    }
    if ((editing || own_field) && !share_modifiers) {
        if (loose_modifiers)
            im.input.modifiers = *loose_modifiers;
        // Text typed is never taken for a shortcut.
        if (has_text && !im.input.modifiers.alt)
            im.input.modifiers.ctrl = false;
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
        const bool down =
            im.input.keys_down[k] && !(locked && is_navigation_key(static_cast<Key>(k)));
        // A key that went down again while the library still saw it held
        // from the last frame: a new press for it all the same.
        if (down && struck[k] && io.KeysDown[k])
            io.KeysDownDuration[k] = -1.0f;
        io.KeysDown[k] = down;
    }
    if (locked) {
        // Text typed into a locked widget is not for the library's text fields.
        io.InputQueueCharacters.resize(0);
    }
}

} // namespace kelvane_ui::gui
