#pragma once

// The editor's access to native module instances.
//
// Three ways in:
// - Views. Every engine instance of a kind that draws, has menu entries, keeps
//   a state or takes pointer or key input gets a view number (from 1, never
//   reused) when the engine makes it; `rovivev::Lights::view` tells the editor
//   which number belongs to a placed module. The number leads to a `Slot` in
//   `VIEWS`. The engine keeps ticking the instance on the audio thread without
//   any lock; the slot's lock serialises the editor's calls with each other
//   and with the instance's free.
// - Faces: private instances the editor makes for itself (`face`), freed when
//   the editor drops them.
// - Per kind: `Native::panel`, `Native::art`, `Native::pictures` (native.hpp)
//   and `playing` (scan.hpp).
//
// Using a view (what `with_view` does):
//   1. lock VIEWS, take a shared reference to the slot, unlock VIEWS;
//   2. lock the slot: the frame thread only tries (Wait::no) and gives up when
//      it is busy; worker threads wait (Wait::yes);
//   3. when the slot is marked gone (its instance was freed), stop;
//   4. call the instance through an `Instance` made from the slot, then unlock.
// VIEWS and a slot's lock are never held together, and VIEWS is never held
// while module code runs.

#include "native_host/library.hpp"
#include "native_host/menu.hpp"
#include "native_host/panel.hpp"

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace native_host {

// A pointer event on a module's screen. Points are in panel units from the
// panel's top-left corner, y downwards; non-finite reals are sent as 0.
struct PointerEvent {
    std::uint32_t kind = 0;   // KELVANE_POINTER_DOWN ... KELVANE_POINTER_LEAVE
    std::uint32_t first = 0;  // button (down, up); 0 is the primary button
    std::uint32_t second = 0; // modifier word (down, up)
    float a = 0, b = 0, c = 0, d = 0;

    static PointerEvent down(std::uint32_t button, std::uint32_t mods, float x, float y) {
        return {KELVANE_POINTER_DOWN, button, mods, x, y};
    }
    static PointerEvent up(std::uint32_t button, std::uint32_t mods, float x, float y) {
        return {KELVANE_POINTER_UP, button, mods, x, y};
    }
    static PointerEvent move(float x, float y, float dx, float dy) {
        return {KELVANE_POINTER_MOVE, 0, 0, x, y, dx, dy};
    }
    static PointerEvent scroll(float x, float y, float h, float v) {
        return {KELVANE_POINTER_SCROLL, 0, 0, x, y, h, v};
    }
    static PointerEvent double_click(float x, float y) {
        return {KELVANE_POINTER_DOUBLE_CLICK, 0, 0, x, y};
    }
    static PointerEvent leave() { return {KELVANE_POINTER_LEAVE}; }
};

// A key event for a module's screen (codes and modifiers in kelvane_module.h).
struct KeyEvent {
    std::uint32_t kind = 0; // KELVANE_KEY_PRESS ... KELVANE_KEY_TEXT
    std::uint32_t first = 0;
    std::uint32_t second = 0;

    static KeyEvent press(std::uint32_t code, std::uint32_t mods) {
        return {KELVANE_KEY_PRESS, code, mods};
    }
    static KeyEvent release(std::uint32_t code, std::uint32_t mods) {
        return {KELVANE_KEY_RELEASE, code, mods};
    }
    static KeyEvent repeat(std::uint32_t code, std::uint32_t mods) {
        return {KELVANE_KEY_REPEAT, code, mods};
    }
    static KeyEvent text(char32_t code_point) {
        return {KELVANE_KEY_TEXT, static_cast<std::uint32_t>(code_point), 0};
    }
};

// A handle on one module instance; it owns nothing and frees nothing. Use it
// only while the instance is known to live (under its slot's lock, or
// through a Face).
class Instance {
public:
    Instance(std::shared_ptr<const Library> library, void* instance, std::uint64_t param_count)
        : library_(std::move(library)), instance_(instance), param_count_(param_count) {}

    // The value the module shows for knob `index`: none past the knob count,
    // without get_param, or when it answers NaN.
    std::optional<float> param(std::uint64_t index) const;
    std::vector<std::optional<float>> params() const;
    // Ignored past the knob count.
    void set_param(std::uint64_t index, float value) const;
    // The module's state text, copied; none without get_state or for null.
    std::optional<std::string> state() const;
    // Ignored without set_state or when the text holds a NUL byte.
    void set_state(std::string_view text) const;
    // The module's own menu entries now; empty when it has none or they
    // don't read.
    std::vector<MenuEntry> menu() const;
    // Hands a chosen entry back: (id, 0) for an item, (id, value) for a slider.
    void choose(std::uint32_t id, float value) const;
    // The panel JSON, copied; and the panel read from it (not yet checked
    // against the spec: see Native::panel).
    std::optional<std::string> panel_text() const;
    std::optional<Panel> panel() const;
    // Sends the event; true when the module used it. False without a pointer
    // entry point.
    bool pointer(const PointerEvent& event) const;
    // Asks whether the module would use the event (KELVANE_ASKING set).
    bool pointer_asking(const PointerEvent& event) const;
    bool key(const KeyEvent& event) const;
    bool key_asking(const KeyEvent& event) const;
    // True when the module's screen turns its own knobs.
    bool turns_knobs() const;

    const Library& library() const { return *library_; }
    void* handle() const { return instance_; }
    std::uint64_t param_count() const { return param_count_; }

protected:
    std::shared_ptr<const Library> library_;
    void* instance_;
    std::uint64_t param_count_;
};

// A private instance of a kind, owned by the editor; dropping it frees it.
// Used by one thread at a time.
class Face : public Instance {
public:
    using Instance::Instance;
    Face(const Face&) = delete;
    Face& operator=(const Face&) = delete;
    Face(Face&& other) noexcept : Instance(std::move(other)) { other.instance_ = nullptr; }
    Face& operator=(Face&&) = delete;
    ~Face();
};

// One engine instance the editor can reach.
struct Slot {
    std::shared_ptr<const Library> library;
    void* instance = nullptr;
    std::uint64_t param_count = 0;
    std::mutex lock;
    bool gone = false; // under `lock`: the instance was freed; never call it again
};

// View number -> slot.
class Views {
public:
    std::shared_ptr<Slot> find(std::uint64_t view);
    void insert(std::uint64_t view, std::shared_ptr<Slot> slot);
    std::shared_ptr<Slot> remove(std::uint64_t view);
    std::size_t size();

private:
    std::mutex lock_;
    std::map<std::uint64_t, std::shared_ptr<Slot>> slots_;
};

extern Views& VIEWS;
// The next view number; starts at 1, so 0 means no view.
extern std::atomic<std::uint64_t> NEXT_VIEW;

enum class Wait : bool { no, yes };

// Runs f(Instance&) on the view's live instance under its slot's lock; false
// when there is no such view, the instance is gone, or (Wait::no) the slot is
// busy.
template <class F> bool with_view(std::uint64_t view, Wait wait, F&& f) {
    std::shared_ptr<Slot> slot = VIEWS.find(view);
    if (!slot)
        return false;
    std::unique_lock lock(slot->lock, std::defer_lock);
    if (wait == Wait::yes)
        lock.lock();
    else if (!lock.try_lock())
        return false;
    if (slot->gone)
        return false;
    Instance instance(slot->library, slot->instance, slot->param_count);
    f(instance);
    return true;
}

// The view's current draw list, copied before the slot is let go; none when
// the view is unknown, busy or gone, or the list is null or of a count
// outside 1 to 4,194,304. Never waits: for the frame thread.
std::optional<std::vector<float>> draw(std::uint64_t view);
// True while some thread holds the view's slot.
bool is_busy(std::uint64_t view);
// Whether the view's kind takes key or pointer input; no slot lock taken.
bool takes_keys(std::uint64_t view);
bool takes_pointer(std::uint64_t view);

// A private instance of the kind at this rate, for reading its state, knob
// values and menu; none when the kind isn't native, its library doesn't open,
// it has none of menu, get_state and panel, or it makes no instance.
std::optional<Face> face(std::string_view kind, float sample_rate);

} // namespace native_host
