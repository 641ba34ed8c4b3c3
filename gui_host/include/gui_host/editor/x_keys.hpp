#pragma once

// Key events as the X server sends them. The plug-in framework's X11 window
// code is compiled with this file (cmake/kel_juce.cmake patches it in): it
// asks the server to send a held key's repeats as presses alone, leaves out
// the releases that belong to a key repeat where the server can't, and keeps
// the key event it is handling here for the window glue, which knows a key
// by the key on the keyboard (the X key code), never by the time between
// events. Plain types only: the framework's source includes this.

namespace gui_host::editor {

struct XKey {
    unsigned int keycode = 0; // the key on the keyboard
    unsigned long time = 0;   // the server's time stamp, in milliseconds
    bool pressed = false;
    // What the key is without modifiers: the framework hands on no press of
    // keys such as the keyboard's Paste key, which the glue then knows by it.
    unsigned long keysym = 0;
    // The modifier keys and buttons held, as the server sent them with it.
    unsigned int state = 0;
    // What a press types under those modifiers and the keyboard group (a
    // dead key's own keysym for a dead key), for composing.
    unsigned long typed = 0;
};

// Ctrl and Alt in an X event's state.
inline constexpr unsigned int x_control_mask = 1u << 2;
inline constexpr unsigned int x_alt_mask = 1u << 3;

// Keys of the keyboard's clipboard row, as X names them.
inline constexpr unsigned long x_copy_key = 0x1008ff57;  // XF86Copy
inline constexpr unsigned long x_cut_key = 0x1008ff58;   // XF86Cut
inline constexpr unsigned long x_paste_key = 0x1008ff6d; // XF86Paste

// A server without detectable key repeat repeats a held key as a release and
// a press with the same time stamp and key code, sent together: the release
// is part of a repeat when the event queued after it is that press.
constexpr bool is_repeat_release(const XKey& release, const XKey* next) {
    return !release.pressed && next != nullptr && next->pressed &&
           next->keycode == release.keycode && next->time == release.time;
}

// The X key event that the framework's message thread is handling, null
// outside one. Defined in the framework's window code.
const XKey* current_x_key() noexcept;

} // namespace gui_host::editor
