#pragma once

// The frame's input as events: keys, text, clipboard, wheel, pointer and touches.
// The window host (or a test's frame driver) hands a list of these to
// Context::run; widgets read the frame's share through InputState.

#include "kelvane_ui/gui/geometry.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace kelvane_ui::gui {

// Keys by their meaning on the keyboard. Values are small and stable: they index
// the GUI library's key-state table.
enum class Key : std::uint16_t {
    none,
    ArrowDown,
    ArrowLeft,
    ArrowRight,
    ArrowUp,
    Escape,
    Tab,
    Backspace,
    Enter,
    Space,
    Insert,
    Delete,
    Home,
    End,
    PageUp,
    PageDown,
    Copy,
    Cut,
    Paste,
    Colon,
    Comma,
    Backslash,
    Slash,
    Pipe,
    Questionmark,
    OpenBracket,
    CloseBracket,
    Backtick,
    Minus,
    Period,
    Plus,
    Equals,
    Semicolon,
    Quote,
    Num0,
    Num1,
    Num2,
    Num3,
    Num4,
    Num5,
    Num6,
    Num7,
    Num8,
    Num9,
    A,
    B,
    C,
    D,
    E,
    F,
    G,
    H,
    I,
    J,
    K,
    L,
    M,
    N,
    O,
    P,
    Q,
    R,
    S,
    T,
    U,
    V,
    W,
    X,
    Y,
    Z,
    F1,
    F2,
    F3,
    F4,
    F5,
    F6,
    F7,
    F8,
    F9,
    F10,
    F11,
    F12,
    F13,
    F14,
    F15,
    F16,
    F17,
    F18,
    F19,
    F20,
    count,
};

// The key's name: "ArrowDown", "Escape", "A", "0", "F1", "Minus", "Plus" …
std::string_view key_name(Key k);
// The key of a name or of one of its aliases ("Down", "Esc", "Return", "Del",
// "PgUp", "-", "+", "=", "a" …); letters in either case. none for other text.
Key key_from_name(std::string_view name);

// Ctrl is the command key on this platform.
struct Modifiers {
    bool alt = false;
    bool ctrl = false;
    bool shift = false;
    constexpr bool operator==(const Modifiers&) const = default;
    constexpr bool any() const { return alt || ctrl || shift; }
};

enum class PointerButton : std::uint8_t { primary, secondary, middle, extra1, extra2 };
inline constexpr int pointer_button_count = 5;

enum class WheelUnit : std::uint8_t { point, line, page };
enum class TouchPhase : std::uint8_t { start, move, end, cancel };

namespace event {
struct KeyEvent {
    Key key = Key::none;         // the logical key
    std::optional<Key> physical; // the key at that place on a US layout, when known
    bool pressed = true;
    bool repeat = false;
    Modifiers modifiers;
};
struct Text {
    std::string text; // UTF-8, never control characters
};
struct Paste {
    std::string text;
};
struct Copy {};
struct Cut {};
struct Wheel {
    // Positive y: the wheel turned away from the user, so the view moves up
    // (towards the start of the content), a value rises, the zoom grows;
    // positive x: pushed to the left.
    Vec2 delta;
    WheelUnit unit = WheelUnit::point;
    Modifiers modifiers;
    // Where the pointer was when the wheel turned; none: wherever it is.
    std::optional<Vec2> pos;
};
struct PointerMoved {
    Vec2 pos;
    // The modifiers held when the pointer got there: a drag with Shift held
    // is fine as far as Shift was held, however late its frames come.
    Modifiers modifiers;
    // When the pointer got there, in seconds on the input clock, as the
    // window system stamped it (a press is held still until the move that
    // takes it away). None: the time of the frame that takes it.
    std::optional<double> time;
};
struct PointerButtonEvent {
    Vec2 pos;
    PointerButton button = PointerButton::primary;
    bool pressed = true;
    Modifiers modifiers;
    // When the button changed, in seconds on the input clock, as the window
    // system stamped it: two clicks are a double-click by the time between
    // them, however late the frames that take them come. None: the time of
    // the frame that takes it.
    std::optional<double> time;
};
// The pointer left the window.
struct PointerGone {};
// A modifier key went down or up: those held from now on.
struct ModifiersChanged {
    Modifiers modifiers;
};
struct Touch {
    std::uint64_t id = 0;
    TouchPhase phase = TouchPhase::start;
    Vec2 pos;
};
} // namespace event

using Event = std::variant<event::KeyEvent, event::Text, event::Paste, event::Copy, event::Cut,
                           event::Wheel, event::PointerMoved, event::PointerButtonEvent,
                           event::PointerGone, event::Touch, event::ModifiersChanged>;

// What the window host gives one frame.
struct RawInput {
    Vec2 screen_size{800, 600}; // in points
    float pixels_per_point = 1;
    // Seconds on the input clock; none takes the time from the steady clock.
    std::optional<double> time;
    std::vector<Event> events;
    // Held now, as the window shell reports them: the frames take them once
    // every event handed on has reached them.
    Modifiers modifiers;
    bool focused = true; // the window has keyboard focus
    // The window's last frame, or the last before a host hides it: it takes
    // the keyboard focus from every widget as it begins, so a field that had
    // it sees it lost (with no key pressed), as after a click elsewhere.
    bool ending = false;
    // Files let go over the window this frame, and files being dragged over it.
    std::vector<std::string> dropped_files;
    std::vector<std::string> hovered_files;
};

// The pointer as this frame sees it.
struct PointerState {
    std::optional<Vec2> pos; // none while outside the window
    Vec2 delta;              // moved since the last frame
    // Every place the pointer stood this frame, in order: where the frame
    // before left it (when in the window), then each place a move took it,
    // the last being pos. Moves that share a frame each leave their place
    // here, so a stroke follows the pointer's real path.
    std::vector<Vec2> path;
    std::array<bool, pointer_button_count> down{};
    std::array<bool, pointer_button_count> pressed{};  // went down this frame
    std::array<bool, pointer_button_count> released{}; // went up this frame
    // This frame's primary press came within the double-click time and
    // distance of the one before: the second press of a double-click.
    bool double_pressed = false;
    std::optional<Vec2> press_origin; // where the last press happened
    double press_time = 0;            // when, on the input clock
    // How long the last press has been held down with the pointer within the
    // click distance of where it went down, by the window system's times:
    // until the move that took it further, or for as long as the input tells
    // by this frame. 0 while no button is down.
    double held_still = 0;

    bool is_down(PointerButton b) const { return down[static_cast<int>(b)]; }
    bool went_down(PointerButton b) const { return pressed[static_cast<int>(b)]; }
    bool went_up(PointerButton b) const { return released[static_cast<int>(b)]; }
    bool any_down() const;
};

// The frame's input, as widgets read it.
struct InputState {
    std::vector<Event> events; // this frame's share, in order
    PointerState pointer;
    Modifiers modifiers;
    Rect screen_rect;
    float pixels_per_point = 1;
    double time = 0;     // seconds on the input clock
    float stable_dt = 0; // seconds since the last frame
    bool focused = true;
    std::vector<std::string> dropped_files;
    std::vector<std::string> hovered_files;

    // Whether a key went down this frame (repeats count).
    bool key_pressed(Key k) const;
    // Whether a key went down this frame together with exactly these modifiers.
    bool key_pressed_with(Key k, Modifiers m) const;
    bool key_released(Key k) const;
    // Whether the key is held now.
    bool key_down(Key k) const { return keys_down[static_cast<std::size_t>(k)]; }

    std::array<bool, static_cast<std::size_t>(Key::count)> keys_down{};
};

} // namespace kelvane_ui::gui
