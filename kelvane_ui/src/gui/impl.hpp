#pragma once

// The context's state over the GUI library, for the adapter's own sources.

#include "kelvane_ui/gui/context.hpp"

#include <imgui.h>
#include <imgui_internal.h>

#include <array>
#include <chrono>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace kelvane_ui::gui {

// The GUI library keeps its current context in one plain global: every use
// holds this lock and makes its own context current, restoring the one before
// (a picture drawn inside another context's frame nests).
class ImGuiScope {
public:
    explicit ImGuiScope(ImGuiContext* ctx);
    ~ImGuiScope();
    ImGuiScope(const ImGuiScope&) = delete;
    ImGuiScope& operator=(const ImGuiScope&) = delete;

private:
    std::unique_lock<std::recursive_mutex> lock_;
    ImGuiContext* previous_;
};

// A font baked at one pixel size. Font sizes are em sizes, while the library
// sizes a font by its line height (ascent to descent): `height_per_em` converts.
struct BakedFont {
    float pixels = 0; // em size in pixels
    float height_per_em = 1;
    ImFont* font = nullptr;
    float library_size(float points) const { return points * height_per_em; }
};

// The press that the active widget took.
struct Press {
    std::uint32_t imgui_id = 0;
    int button = 0;
    Vec2 origin;
    bool moved_too_much = false;
    bool dragging = false;
    bool double_click = false;
};

// The library's drag fields take a drag once the pointer has gone this far
// (points) from the press, as the kit's own widgets do past the click
// distance; they read it as half the library's drag threshold.
float library_drag_lock();
inline constexpr float library_drag_share = 0.5f;

// An area over the layers (a card, a panel over the canvas): a window of the
// library of its own, and the rectangles that take the pointer on it.
struct AreaSlot {
    Id id;
    ImGuiWindow* window = nullptr;
    std::vector<Rect> hits;
};

struct Context::Impl {
    ImGuiContext* imgui = nullptr;
    std::chrono::steady_clock::time_point born = std::chrono::steady_clock::now();
    std::uint64_t frames = 0;
    bool in_frame = false;

    // Fonts.
    bool fonts_dirty = true;
    float baked_ppp = 0;
    std::array<std::vector<BakedFont>, 2> baked; // by FontFamily

    // Input.
    std::deque<Event> queued;
    std::vector<Key> release_next; // keys pressed and released in one frame
    InputState input;
    std::optional<Vec2> pointer_pos;
    // The modifiers the last frame showed, as its events left them.
    Modifiers modifiers_held;
    std::optional<std::uint64_t> touch_id;
    double last_click_time = -1e9;
    // When the last press stopped being held still (the pointer left the
    // click distance, or the button went up); none while it still is.
    std::optional<double> still_until;
    Vec2 last_click_pos;
    std::optional<Press> press;
    // Where the pointer stood when Escape closed a menu: the menus left open
    // take no pointer until it moves.
    std::optional<Vec2> menus_held_at;

    // Layers: the library's window of each, and the rectangles that take the
    // pointer on each (this frame's, and the last frame's that decide hover).
    std::array<ImGuiWindow*, layer_count> windows{};
    std::array<std::vector<Rect>, layer_count> hits;
    std::array<std::vector<Rect>, layer_count> hits_before;
    std::optional<Layer> pointer_layer;
    // Areas, back to front in the order they were shown: this frame's and
    // the last frame's; the one under the pointer takes it from everything.
    std::vector<AreaSlot> areas;
    std::vector<AreaSlot> areas_before;
    std::optional<Id> pointer_area;

    // Focus.
    std::optional<Id> focused;
    bool focus_locked = false;
    bool focus_seen = false;
    bool focus_pressed = false; // the focused widget took this frame's press
    // A field claimed the keyboard in this frame: the next frame's keys wait.
    bool keyboard_claimed = false;
    // This frame's keys and text went to a text field, also when it lets
    // the focus go in the frame (Enter, Escape).
    bool keys_to_field = false;

    // Output.
    std::optional<CursorIcon> cursor;
    std::optional<std::string> copied;
    // The text of the paste that this frame hands to a text field: what the
    // library's clipboard answers for the frame.
    std::optional<std::string> paste_text;

    const BakedFont* nearest(FontFamily family, float points) const;
};

// The library's current font for the scope: the baked font nearest the size,
// scaled to it exactly.
class FontScope {
public:
    FontScope(Context::Impl& im, FontId font);
    ~FontScope();
    FontScope(const FontScope&) = delete;
    FontScope& operator=(const FontScope&) = delete;

private:
    bool pushed_ = false;
};

// The adapter's own access to a context's insides.
struct ContextAccess {
    static Context::Impl& impl(Context& c) { return *c.impl_; }
    static ImGuiContext* imgui(Context& c) { return c.impl_->imgui; }
};

// Colours at the boundary: theme colours are premultiplied, the library's
// straight.
ImU32 to_imgui(Color32 c);
ImVec4 to_imgui_vec4(Color32 c);
inline ImVec2 to_imgui(Vec2 v) {
    return {v.x, v.y};
}
inline Vec2 from_imgui(ImVec2 v) {
    return {v.x, v.y};
}

// The text as the library takes it: a copy ending in a zero.
inline std::string displayable(std::string_view text) {
    return std::string(text);
}

// Makes `window` the library's current window for the scope when it is not.
class WindowScope {
public:
    explicit WindowScope(ImGuiWindow* window);
    ~WindowScope();
    WindowScope(const WindowScope&) = delete;
    WindowScope& operator=(const WindowScope&) = delete;

private:
    bool began_ = false;
};

const char* layer_window_name(Layer layer);
ImGuiWindowFlags layer_window_flags();

// The area whose window (or a window inside it) this is, this frame.
AreaSlot* area_of(Context::Impl& im, const ImGuiWindow* window);
// Puts the layers' and areas' windows in their order, below the library's
// own popups and tooltips: background, middle, foreground, the areas in the
// order shown, then the tooltip layer.
void order_windows(Context::Impl& im);

} // namespace kelvane_ui::gui
