#pragma once

// One GUI context: the GUI library's state for one window (or one off-screen
// picture). A frame is one call of run(): it takes the window's input, runs the
// UI function and gives back what to draw.
//
// Every use of the GUI library holds one process-wide lock and makes this
// context current, so contexts on several threads never see each other's
// state. Repaint requests and texture changes may come from any thread; every
// other member is for the thread that runs the frames.
//
//   gui::Context ctx;
//   theme::install(ctx);                        // fonts and visuals, once
//   ctx.set_repaint_callback(on_repaint);       // the host's repaint deadline
//   gui::FullOutput out = ctx.run(raw_input, [&](gui::Context& c) {
//       gui::Ui ui = c.layer_ui(gui::Layer::middle);
//       if (widgets::button(ui, rect, "Save", 0, false, "save").clicked) save();
//   });
//   // out.textures, out.meshes (straight alpha) and out.pixels_per_point go to
//   // the renderer; out.platform to the window shell.

#include "kelvane_ui/gui/fonts.hpp"
#include "kelvane_ui/gui/geometry.hpp"
#include "kelvane_ui/gui/id.hpp"
#include "kelvane_ui/gui/input.hpp"
#include "kelvane_ui/gui/layer.hpp"
#include "kelvane_ui/gui/memory.hpp"
#include "kelvane_ui/gui/output.hpp"
#include "kelvane_ui/gui/painter.hpp"
#include "kelvane_ui/gui/repaint.hpp"
#include "kelvane_ui/gui/response.hpp"
#include "kelvane_ui/gui/texture.hpp"
#include "kelvane_ui/gui/ui.hpp"

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace kelvane_ui::gui {

// What the editor's own drawing reads of the installed visuals beyond the
// library's style (the library has no settings for these). A new context takes
// them from the active look.
struct Visuals {
    bool dark = true;
    Color32 hyperlink;
    Color32 warning;
    Color32 error;
};

class Context {
public:
    Context();
    ~Context();
    Context(const Context&) = delete;
    Context& operator=(const Context&) = delete;

    // One frame. Input is queued: at most one button change reaches a frame,
    // so a press and its release that arrive together make a click over two
    // frames, and two presses of one key come a frame apart (the rest waits,
    // and a repaint is asked for at once). Open popups and menus: Escape
    // closes the innermost one and no widget sees that Escape; a press inside
    // one closes those opened above it; a right-click outside them all closes
    // them and reaches what lies under it. A fault thrown by the UI function is
    // logged and the frame still ends cleanly.
    FullOutput run(const RawInput& input, const std::function<void(Context&)>& ui);
    // Whether queued input is still waiting for a frame.
    bool has_queued_input() const;

    // Inside a frame.
    const InputState& input() const;
    // The frame's input for a caller that takes events away before any
    // widget sees them (global shortcuts).
    InputState& input_mut();
    Rect screen_rect() const;
    float pixels_per_point() const;
    // The number of frames run before this one.
    std::uint64_t pass() const;
    // The whole screen as a region of the layer.
    Ui layer_ui(Layer layer);
    Painter layer_painter(Layer layer) { return Painter(*this, layer, screen_rect()); }
    Memory& memory() { return memory_; }
    // Size of one line of text in points.
    Vec2 text_size(std::string_view text, FontId font);
    // Whether the pointer is over an interactive rectangle or a blocked area of
    // any layer, or a widget holds the pointer.
    bool wants_pointer_input() const;
    // The highest layer with an interactive rectangle or a blocked area at
    // the point last frame; none where no layer has one.
    std::optional<Layer> layer_at(Vec2 pos) const;

    // Keyboard focus. A locked focus keeps Tab, the arrows and Escape: the
    // library's navigation and text fields do not see them; the focused widget
    // reads them with input().key_pressed. A focus is dropped when its widget is
    // not shown for a frame, on a press elsewhere, or as the window's last frame
    // begins (RawInput::ending).
    void request_focus(Id id);
    void surrender_focus(Id id);
    bool has_focus(Id id) const;
    std::optional<Id> focused() const;
    void set_focus_lock(Id id, bool locked);
    // Whether keys belong to a focused widget or a text field this frame:
    // also all through a frame in which the field that took its keys lets
    // the focus go (Enter typed after the text), so that nothing else takes
    // them.
    bool wants_keyboard_input() const;
    // A text field is about to take the keyboard: one that a click or a key
    // opened in this frame, shown with TextEditOptions::focus in this frame
    // or the next (a field shown so claims the keyboard itself). Until a text
    // field has the focus, the keys and text that come after the claim wait
    // for it, and no widget sees them; a claim holds them for one frame, so
    // that they go on to the widgets when no field takes the focus.
    void claim_keyboard();
    // Takes the presses of the key with exactly these modifiers out of the
    // frame's events and hides the key from the library's widgets for as long
    // as it stays held: they poll held keys rather than read events, so a
    // taken key must not reach them later in the frame. True when pressed.
    bool take_key(Key k, Modifiers m = {});

    // Closes every open popup and menu (inside a frame).
    void close_popups();

    // Output commands.
    void copy_text(std::string text);
    void set_cursor(CursorIcon icon);

    // Repaints: see RepaintSignal. Helper threads keep the shared signal
    // (repaint_signal()), not the context.
    void request_repaint() { repaint_->request(); }
    void request_repaint_after(std::chrono::duration<double> delay) {
        repaint_->request_after(delay);
    }
    void set_repaint_callback(RepaintSignal::Callback callback) {
        repaint_->set_callback(std::move(callback));
    }
    const std::shared_ptr<RepaintSignal>& repaint_signal() const { return repaint_; }

    // Textures; any thread.
    const std::shared_ptr<TextureStore>& textures() const { return textures_; }
    TextureHandle load_texture(std::string name, ColorImage image, TextureOptions options = {});

    const Visuals& visuals() const { return visuals_; }
    void set_visuals(const Visuals& v) { visuals_ = v; }

    // Fonts: take effect from the next frame.
    void set_fonts(FontDefinitions defs);
    const FontDefinitions& fonts() const { return font_defs_; }

    struct Impl;

private:
    // Outside a frame, bakes the fonts when they changed or were never baked.
    void bake_outside_frames();
    friend class Ui;
    friend class Painter;
    friend struct Response;
    friend struct ContextAccess;
    std::unique_ptr<Impl> impl_;
    std::shared_ptr<TextureStore> textures_;
    std::shared_ptr<RepaintSignal> repaint_ = std::make_shared<RepaintSignal>();
    Memory memory_;
    FontDefinitions font_defs_;
    Visuals visuals_;
};

} // namespace kelvane_ui::gui
