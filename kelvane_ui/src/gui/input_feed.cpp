#include "gui/impl.hpp"

#include <algorithm>
#include <bitset>
#include <cmath>
#include <utility>

namespace kelvane_ui::gui {

namespace {

constexpr double double_click_time = 0.3;
constexpr float double_click_distance = 6;
constexpr float points_per_line = 40;
constexpr std::size_t key_count = static_cast<std::size_t>(Key::count);

// Who takes this frame's keys: the widgets (each reads the keys held and
// pressed), one of the library's text fields, or the adapter's own
// many-line field (which reads the frame's events one by one, in order).
enum class KeyTaker { widgets, library_field, own_field };

// What a frame shows once: the pointer's place and buttons, the keyboard
// focus (a press may move it), a text field's command (the library's field
// takes one a frame, after all of the frame's text), Ctrl held for that
// field's shortcut (it then takes no text), the frame's modifiers, the
// wheel's turn (a knob, a dial or the zoom steps once a frame the wheel
// turned, so each notch has a frame of its own), and each key, held or not.
enum Aspect : std::size_t { place, buttons, focus, command, ctrl, modifiers, wheel, first_key };
using Aspects = std::bitset<first_key + key_count>;

// What an event is to the frame that shows it.
struct Effect {
    Aspects changes;
    Aspects reads_before;               // as the frame before left them
    Aspects reads_after;                // as this frame leaves them
    std::optional<Modifiers> modifiers; // those the frame must show with it
};

// A frame's share of the queued events. Each event must reach the library
// as it happened, so an event waits for the next frame when it reads
// something as the frame before left it that an earlier event of the share
// changed, or changes something that an earlier event of the share reads as
// this frame leaves it.
struct Share {
    Aspects changed;
    Aspects read_after;
    std::optional<Modifiers> modifiers;

    // Takes the event's effect into the share, unless it must wait.
    bool take(const Effect& e) {
        Aspects changes = e.changes;
        if (e.modifiers && modifiers && *e.modifiers != *modifiers)
            changes.set(Aspect::modifiers);
        if ((e.reads_before & changed).any() || (changes & read_after).any())
            return false;
        changed |= changes;
        read_after |= e.reads_after;
        if (e.modifiers) {
            modifiers = e.modifiers;
            read_after.set(Aspect::modifiers);
        }
        return true;
    }
};

// Keys a locked focus keeps from the library's navigation and text fields.
bool is_navigation_key(Key k) {
    return k == Key::Tab || k == Key::ArrowDown || k == Key::ArrowLeft || k == Key::ArrowRight ||
           k == Key::ArrowUp || k == Key::Escape;
}

// Keys the library's text field edits with, whatever modifiers are held;
// each of their repeats acts.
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

// What a text field takes: keys, text and the clipboard's events.
bool is_typing(const Event& e) {
    return std::holds_alternative<event::KeyEvent>(e) || std::holds_alternative<event::Text>(e) ||
           is_clipboard(e);
}

std::optional<std::size_t> key_index(Key k) {
    const auto i = static_cast<std::size_t>(k);
    return i != 0 && i < key_count ? std::optional(i) : std::nullopt;
}

// The first finger is the pointer; others are ignored.
bool is_pointer_finger(const Context::Impl& im, const event::Touch& t) {
    return !im.touch_id || *im.touch_id == t.id;
}

// Whether the event changes a pointer button, and to what: a button's event,
// or the pointer's finger touching or leaving.
std::optional<bool> button_change(const Context::Impl& im, const Event& e) {
    if (const auto* b = std::get_if<event::PointerButtonEvent>(&e))
        return b->pressed;
    if (const auto* t = std::get_if<event::Touch>(&e)) {
        if (t->phase == TouchPhase::start && !im.touch_id)
            return true;
        if ((t->phase == TouchPhase::end || t->phase == TouchPhase::cancel) && im.touch_id &&
            *im.touch_id == t->id)
            return false;
    }
    return std::nullopt;
}

std::optional<Vec2> finite(Vec2 v) {
    return v.is_finite() ? std::optional(v) : std::nullopt;
}

// Where the event puts the pointer; none when it leaves it where it is.
std::optional<Vec2> place_of(const Event& e) {
    if (const auto* m = std::get_if<event::PointerMoved>(&e))
        return finite(m->pos);
    if (const auto* b = std::get_if<event::PointerButtonEvent>(&e))
        return finite(b->pos);
    if (const auto* t = std::get_if<event::Touch>(&e))
        return finite(t->pos);
    return std::nullopt;
}

// Whether the event takes the pointer elsewhere (or out of the window).
bool moves_pointer(const Context::Impl& im, const Event& e) {
    if (std::holds_alternative<event::PointerGone>(e))
        return im.pointer_pos.has_value();
    const auto* t = std::get_if<event::Touch>(&e);
    const bool moves = std::holds_alternative<event::PointerMoved>(e) ||
                       (t != nullptr && t->phase == TouchPhase::move && is_pointer_finger(im, *t));
    const std::optional<Vec2> to = place_of(e);
    return moves && to && to != im.pointer_pos;
}

// A change of the buttons, or a wheel turned, away from the pointer: the
// move to where it happened, which the pointer makes first, under the
// modifiers the event carries.
std::optional<event::PointerMoved> move_first(const Context::Impl& im, const Event& e) {
    std::optional<Vec2> at;
    Modifiers mods;
    if (const auto* w = std::get_if<event::Wheel>(&e)) {
        at = w->pos ? finite(*w->pos) : std::nullopt;
        mods = w->modifiers;
    } else if (button_change(im, e)) {
        at = place_of(e);
        if (const auto* b = std::get_if<event::PointerButtonEvent>(&e))
            mods = b->modifiers;
    }
    if (!at || at == im.pointer_pos)
        return std::nullopt;
    return event::PointerMoved{*at, mods, std::nullopt};
}

// The modifiers an event carries: those held when it happened.
std::optional<Modifiers> carried_by(const Event& e) {
    if (const auto* k = std::get_if<event::KeyEvent>(&e))
        return k->modifiers;
    if (const auto* m = std::get_if<event::PointerMoved>(&e))
        return m->modifiers;
    if (const auto* b = std::get_if<event::PointerButtonEvent>(&e))
        return b->modifiers;
    if (const auto* w = std::get_if<event::Wheel>(&e))
        return w->modifiers;
    if (const auto* c = std::get_if<event::ModifiersChanged>(&e))
        return c->modifiers;
    return std::nullopt;
}

// When the window system says the event happened, on the input clock (never
// later than the frame); the frame's time when it doesn't say.
double time_of(const Context::Impl& im, const Event& e) {
    std::optional<double> t;
    if (const auto* m = std::get_if<event::PointerMoved>(&e))
        t = m->time;
    if (const auto* b = std::get_if<event::PointerButtonEvent>(&e))
        t = b->time;
    return t && std::isfinite(*t) ? std::min(*t, im.input.time) : im.input.time;
}

// The library's text field takes a command (an editing key, a key with Ctrl,
// a clipboard event) after the frame's text, and one a frame; under Ctrl
// (without Alt) it takes no text at all.
void field_command(Effect& fx, Modifiers m) {
    fx.reads_before.set(command);
    fx.changes.set(command);
    if (m.ctrl && !m.alt)
        fx.changes.set(ctrl);
    fx.modifiers = m;
}

// Whether the key's event goes down as a press of its own: a press, or the
// repeat of a key that edits or commands (an editing key, a key with Ctrl),
// each of which acts as one. The window system repeats a held key; the
// library repeats none itself. A held note key's repeats act on nothing.
bool strikes(const event::KeyEvent& k) {
    return k.pressed && (!k.repeat || k.modifiers.ctrl || is_editing_key(k.key));
}

void key_effect(Effect& fx, const event::KeyEvent& k, KeyTaker taker) {
    const std::optional<std::size_t> i = key_index(k.key);
    if (i && (!k.pressed || strikes(k)))
        fx.changes.set(first_key + *i);
    if (k.pressed) {
        fx.reads_before.set(focus);
        fx.reads_after.set(focus);
    }
    switch (taker) {
    case KeyTaker::widgets:
        // A widget reads a key with its modifiers, and one press of it a
        // frame.
        fx.modifiers = k.modifiers;
        if (i && strikes(k))
            fx.reads_before.set(first_key + *i);
        break;
    case KeyTaker::library_field:
        if (strikes(k) && (k.modifiers.ctrl || is_editing_key(k.key)))
            field_command(fx, k.modifiers);
        break;
    case KeyTaker::own_field:
        // It reads the frame's modifiers for its shortcuts only.
        if (k.pressed && (k.modifiers.ctrl || k.modifiers.alt))
            fx.modifiers = k.modifiers;
        break;
    }
}

Effect effect_of(const Context::Impl& im, const Event& e, KeyTaker taker) {
    Effect fx;
    const auto reads = [&](Aspect a) {
        fx.reads_before.set(a);
        fx.reads_after.set(a);
    };
    if (const auto* m = std::get_if<event::PointerMoved>(&e)) {
        // The pointer's place and the modifiers held there come together:
        // a fine drag stays fine as far as Shift was held.
        fx.modifiers = m->modifiers;
        if (moves_pointer(im, e))
            fx.changes.set(place);
    } else if (const auto* c = std::get_if<event::ModifiersChanged>(&e)) {
        fx.modifiers = c->modifiers;
        // The library's text field takes no text while Ctrl is held: text
        // typed before Ctrl went down lands in a frame of its own.
        if (c->modifiers.ctrl && !c->modifiers.alt)
            fx.changes.set(ctrl);
    } else if (moves_pointer(im, e)) {
        fx.changes.set(place);
    } else if (const std::optional<bool> pressed = button_change(im, e)) {
        // What lies under the pointer is known from the frame before, and a
        // drag moves with the button held. A press may move the focus, and
        // so may a release (a click acts as the button goes up): the keys
        // after either wait for the frame after it.
        fx.changes.set(buttons);
        fx.changes.set(focus);
        reads(place);
        reads(buttons);
        if (const auto* b = std::get_if<event::PointerButtonEvent>(&e))
            fx.modifiers = b->modifiers;
    } else if (const auto* w = std::get_if<event::Wheel>(&e)) {
        // It turns what lies under the pointer, as the frame before showed
        // it, and the frame must show the pointer where it turned.
        reads(place);
        fx.reads_before.set(wheel);
        fx.changes.set(wheel);
        fx.modifiers = w->modifiers;
    } else if (const auto* k = std::get_if<event::KeyEvent>(&e)) {
        key_effect(fx, *k, taker);
    } else if (std::holds_alternative<event::Text>(e) || is_clipboard(e)) {
        reads(focus);
        if (taker == KeyTaker::library_field && is_clipboard(e)) {
            field_command(fx, Modifiers{false, true, false});
        } else if (taker == KeyTaker::library_field) {
            fx.reads_before.set(command);
            reads(ctrl);
        }
    }
    return fx;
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

// The pointer stands at its place from `time` on: a held press stops being
// held still once it leaves the click distance.
void note_place(Context::Impl& im, double time) {
    const PointerState& p = im.input.pointer;
    if (!p.any_down() || im.still_until)
        return;
    if (!im.pointer_pos || !p.press_origin ||
        (*im.pointer_pos - *p.press_origin).length() > click_distance)
        im.still_until = time;
}

// A change of button `b` made at `time`: the time tells a double-click and
// how long a press is held.
void set_button(Context::Impl& im, int b, bool down, double time) {
    auto& p = im.input.pointer;
    if (b < 0 || b >= pointer_button_count || p.down[b] == down)
        return;
    const Vec2 pos = im.pointer_pos.value_or(Vec2{});
    p.down[b] = down;
    if (down) {
        p.pressed[b] = true;
        p.press_origin = pos;
        p.press_time = time;
        im.still_until.reset();
        if (b == 0)
            p.double_pressed = take_double_click(im, pos, time);
    } else {
        p.released[b] = true;
        if (!im.still_until)
            im.still_until = time;
    }
}

bool text_field_active() {
    const ImGuiContext& g = *GImGui;
    return g.ActiveId != 0 && g.ActiveId == g.InputTextState.ID;
}

std::string without_controls(std::string_view text) {
    std::string out;
    for (char c : text) {
        if (static_cast<unsigned char>(c) >= 0x20 && c != 0x7f)
            out += c;
    }
    return out;
}

// What the frame's share has built up for the library beyond the state.
struct Fed {
    KeyTaker taker = KeyTaker::widgets;
    std::array<bool, key_count> struck{}; // keys that went down in the share
    bool ctrl_tap = false;                // a clipboard event holds Ctrl for the field
    bool has_text = false;
    std::optional<Modifiers> carried; // the last modifiers an event carried
    Vec2 wheel_points;
};

void take_key(Context::Impl& im, Fed& fed, const event::KeyEvent& k) {
    const std::optional<std::size_t> i = key_index(k.key);
    if (!i)
        return;
    if (k.pressed) {
        im.input.keys_down[*i] = true;
        fed.struck[*i] = fed.struck[*i] || strikes(k);
    } else if (im.input.key_pressed(k.key) || fed.struck[*i]) {
        // Seen down for this frame first (also a key a clipboard event holds
        // down for the library).
        im.release_next.push_back(k.key);
    } else {
        im.input.keys_down[*i] = false;
    }
}

// A clipboard event for the library's text field: its own shortcut, held
// down for one frame, with a paste's text as the clipboard's for the frame.
void take_clipboard(Context::Impl& im, Fed& fed, const Event& e) {
    if (fed.taker != KeyTaker::library_field)
        return;
    const Key k = std::holds_alternative<event::Copy>(e)  ? Key::C
                  : std::holds_alternative<event::Cut>(e) ? Key::X
                                                          : Key::V;
    if (const auto* paste = std::get_if<event::Paste>(&e))
        im.paste_text = paste->text;
    im.input.keys_down[static_cast<std::size_t>(k)] = true;
    im.release_next.push_back(k);
    fed.struck[static_cast<std::size_t>(k)] = true;
    fed.ctrl_tap = true;
}

// The pointer goes to `pos`: one more place of the frame's path.
void move_to(Context::Impl& im, Vec2 pos) {
    im.pointer_pos = pos;
    std::vector<Vec2>& path = im.input.pointer.path;
    if (path.empty() || path.back() != pos)
        path.push_back(pos);
}

// Hands one event of the share to the frame.
void take(Context::Impl& im, Fed& fed, const Event& e, Vec2 screen) {
    im.input.events.push_back(e);
    im.keys_to_field = im.keys_to_field || (fed.taker != KeyTaker::widgets && is_typing(e));
    if (const std::optional<Modifiers> m = carried_by(e))
        fed.carried = m;
    if (const auto* k = std::get_if<event::KeyEvent>(&e)) {
        take_key(im, fed, *k);
    } else if (const auto* t = std::get_if<event::Text>(&e)) {
        fed.has_text = true;
        ImGui::GetIO().AddInputCharactersUTF8(without_controls(t->text).c_str());
    } else if (is_clipboard(e)) {
        take_clipboard(im, fed, e);
    } else if (const auto* w = std::get_if<event::Wheel>(&e)) {
        const float scale = w->unit == WheelUnit::point  ? 1.0f
                            : w->unit == WheelUnit::line ? points_per_line
                                                         : screen.y;
        if (const Vec2 d = w->delta * scale; d.is_finite())
            fed.wheel_points += d;
    } else if (std::holds_alternative<event::PointerGone>(e)) {
        im.pointer_pos.reset();
        note_place(im, time_of(im, e));
    } else if (const auto* b = std::get_if<event::PointerButtonEvent>(&e)) {
        set_button(im, static_cast<int>(b->button), b->pressed, time_of(im, e));
    } else if (const auto* t = std::get_if<event::Touch>(&e); t && is_pointer_finger(im, *t)) {
        const std::optional<bool> pressed = button_change(im, e);
        if (t->phase == TouchPhase::start)
            im.touch_id = t->id;
        if (t->phase == TouchPhase::end || t->phase == TouchPhase::cancel)
            im.touch_id.reset();
        if (pressed)
            set_button(im, 0, *pressed, im.input.time);
        if (t->phase == TouchPhase::cancel)
            im.pointer_pos.reset();
        else if (t->phase == TouchPhase::move && t->pos.is_finite())
            move_to(im, t->pos);
        note_place(im, im.input.time);
    } else if (const auto* m = std::get_if<event::PointerMoved>(&e); m && m->pos.is_finite()) {
        move_to(im, m->pos);
        note_place(im, time_of(im, e));
    }
}

// How long the last press has been held with the pointer still, as far as
// the input tells by this frame: up to the move that took it away, else up
// to the next pointer event still queued, else up to the frame.
double held_still(const Context::Impl& im) {
    const PointerState& p = im.input.pointer;
    if (!p.any_down())
        return 0;
    double until = im.input.time;
    if (im.still_until) {
        until = *im.still_until;
    } else {
        const auto next = std::find_if(im.queued.begin(), im.queued.end(), [&](const Event& e) {
            return place_of(e) || std::holds_alternative<event::PointerGone>(e);
        });
        if (next != im.queued.end())
            until = time_of(im, *next);
    }
    return std::max(0.0, until - p.press_time);
}

// The frame's state as the library reads it.
void show(Context::Impl& im, const Fed& fed) {
    ImGuiIO& io = ImGui::GetIO();
    const PointerState& p = im.input.pointer;
    io.MousePos = im.pointer_pos ? to_imgui(*im.pointer_pos) : ImVec2(-FLT_MAX, -FLT_MAX);
    for (int b = 0; b < pointer_button_count; ++b)
        io.MouseDown[b] = p.down[b];
    io.MouseWheel = fed.wheel_points.y / points_per_line;
    io.MouseWheelH = fed.wheel_points.x / points_per_line;
    io.KeyCtrl = im.input.modifiers.ctrl || fed.ctrl_tap;
    io.KeyShift = im.input.modifiers.shift;
    io.KeyAlt = im.input.modifiers.alt;
    io.KeySuper = false;
    const bool locked = im.focused && im.focus_locked;
    for (std::size_t k = 0; k < key_count; ++k) {
        const bool down =
            im.input.keys_down[k] && !(locked && is_navigation_key(static_cast<Key>(k)));
        // A key that went down again while the library still saw it held
        // from the last frame: a new press for it all the same.
        if (down && fed.struck[k] && io.KeysDown[k])
            io.KeysDownDuration[k] = -1.0f;
        io.KeysDown[k] = down;
    }
    if (locked) {
        // Text typed into a locked widget is not for the library's text fields.
        io.InputQueueCharacters.resize(0);
    }
}

} // namespace

// Takes this frame's share of the queued events and hands it to the library,
// which sees the pointer, its buttons, the keys and the modifiers once a
// frame. The share ends where the next event could not reach the library as
// it happened (see Share): a button changes where the pointer stood in the
// frame before and stays there for the frame, so the moves of a drag land
// with the button held and a click stays where it happened; keys and text
// wait for the frame after a press or a release that may move the focus, and
// for a frame more while a field that claimed the keyboard (see
// Context::claim_keyboard) takes the focus; a key goes down
// again once the library saw it up; a frame has one set of modifiers, so the
// events carrying other ones (a move once Shift went up, the change of the
// modifiers itself) wait; a wheel turns where the pointer was, each notch in
// a frame of its own; the repeats of a held editing key or of a key with
// Ctrl go down one a frame, as presses; the library's text field takes its
// text, then one command. A change of the buttons or a wheel turned away
// from the pointer takes the pointer there first.
void feed_input(Context::Impl& im, const RawInput& raw, double now, Vec2 screen) {
    im.queued.insert(im.queued.end(), raw.events.begin(), raw.events.end());
    im.paste_text.reset();
    PointerState& p = im.input.pointer;
    p.pressed = {};
    p.released = {};
    p.double_pressed = false;
    const std::optional<Vec2> before = im.pointer_pos;
    p.path.clear();
    if (before)
        p.path.push_back(*before);
    im.input.time = now;
    im.input.events.clear();
    im.input.focused = raw.focused;
    im.input.dropped_files = raw.dropped_files;
    im.input.hovered_files = raw.hovered_files;

    Fed fed;
    fed.taker = text_field_active()             ? KeyTaker::library_field
                : im.focused && im.focus_locked ? KeyTaker::own_field
                                                : KeyTaker::widgets;
    // A field that claimed the keyboard in the last frame takes the focus in
    // this one: what is typed waits for it, from the first key on.
    const bool held_for_field =
        std::exchange(im.keyboard_claimed, false) && fed.taker == KeyTaker::widgets;
    im.keys_to_field = false;
    Share share;
    // Keys that went down and up in the last share go up in this frame.
    for (Key k : std::exchange(im.release_next, {})) {
        im.input.keys_down[static_cast<std::size_t>(k)] = false;
        share.changed.set(first_key + static_cast<std::size_t>(k));
    }
    while (!im.queued.empty()) {
        if (held_for_field && is_typing(im.queued.front()))
            break;
        if (std::optional<event::PointerMoved> first = move_first(im, im.queued.front())) {
            first->time = time_of(im, im.queued.front());
            const Event there = *first;
            if (!share.take(effect_of(im, there, fed.taker)))
                break;
            take(im, fed, there, screen);
            continue;
        }
        if (!share.take(effect_of(im, im.queued.front(), fed.taker)))
            break;
        take(im, fed, im.queued.front(), screen);
        im.queued.pop_front();
    }

    // The window's modifiers are those held after all of its events: while
    // some still wait, a frame whose events carry none keeps those the
    // events before them carried.
    const Modifiers held = im.queued.empty() ? raw.modifiers : im.modifiers_held;
    im.input.modifiers = share.modifiers.value_or(fed.carried.value_or(held));
    im.modifiers_held = im.input.modifiers;
    // Text typed into a field is never taken for a shortcut.
    if (fed.taker != KeyTaker::widgets && !share.modifiers && fed.has_text &&
        !im.input.modifiers.alt)
        im.input.modifiers.ctrl = false;
    p.pos = im.pointer_pos;
    p.delta = (before && im.pointer_pos) ? *im.pointer_pos - *before : Vec2{};
    p.held_still = held_still(im);
    show(im, fed);
}

} // namespace kelvane_ui::gui
