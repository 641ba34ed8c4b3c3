#pragma once

// The chosen look (one per process) and the active look of each editor window.
//
// The settings side publishes the chosen look with apply(). Each editor window
// keeps a WindowLook and makes it current on its thread at the start of its
// frame (WindowLook::Scope); the frame then calls sync(), which copies a newly
// published look into the window's state, and draws with color() and the
// other readers below. The editor windows of this program all run their frames
// on one thread, so the active look belongs to a window, not to a thread: a
// thread without a current WindowLook uses a state of its own (the Matrix look
// at first).

#include "kelvane_ui/theme/background.hpp"
#include "kelvane_ui/theme/color.hpp"
#include "kelvane_ui/theme/roles.hpp"
#include "kelvane_ui/theme/theme.hpp"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace kelvane_ui::theme {

// The look one editor window draws with, and the generation it last copied.
// Starts as the Matrix look with generation 0.
class WindowLook {
public:
    WindowLook();

    // Makes `look` the calling thread's current state until the scope ends;
    // the state current before comes back then. Scopes nest.
    class Scope {
    public:
        explicit Scope(WindowLook& look);
        ~Scope();
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

    private:
        WindowLook* previous_;
    };

private:
    friend struct WindowLookAccess;
    Colors active_;
    std::string name_;
    std::optional<Background> background_;
    std::uint64_t taken_ = 0;
};

// Process-wide.
// Publishes a copy of the look as the chosen one and then raises the generation.
void apply(const Theme& theme);
// A copy of the chosen look; the Matrix look when none was published.
Theme chosen();
// The number of publications so far.
std::uint64_t generation();

// The current window's state.
// Copies the chosen look into the current state when the generation moved
// since it last looked; true then (also when nothing was chosen yet).
bool sync();
// Makes the look the current state's active look (colours, name, background).
void apply_here(const Theme& theme);
// The active look as a Theme.
Theme current();
// The active background settings, or none.
std::optional<Background> background();
// The active stored colour of a role.
Bits bits(Role r);

// GUI colours (premultiplied) of the active look; no lock is taken.
Color32 color(Role r);
// The cable roles in turn: "cable_red" + n mod 7.
Color32 cable(std::size_t n);
// The active accent with alpha `a` on top of its own.
Color32 accent_alpha(std::uint8_t a);
// The active "dim" colour, behind cards and overlays.
Color32 overlay_dim();

} // namespace kelvane_ui::theme
