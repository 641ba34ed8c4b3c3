#include "gui_host/editor/gui_editor.hpp"

#include "gui_host/editor/clipboard.hpp"
#include "gui_host/editor/gl_frames.hpp"
#include "gui_host/editor/juce_input.hpp"
#include "gui_host/editor/juce_keys.hpp"
#include "gui_host/editor/screen_fit.hpp"
#include "gui_host/editor/x_background.hpp"
#include "gui_host/editor/x_hold.hpp"
#include "gui_host/editor/x_keys.hpp"
#include "gui_host/editor/x_queue.hpp"
#include "gui_host/editor/x_viewable.hpp"
#include "gui_host/theme/dark.hpp"

#include "kelplugin/log.hpp"
#include "kelvane_ui/gui/visual_settings.hpp"
#include "rovivev/process_end.hpp"

#include <algorithm>

namespace gui_host::editor {

namespace gui = kelvane_ui::gui;

namespace {

juce::MouseCursor::StandardCursorType cursor_of(gui::CursorIcon icon) {
    using C = juce::MouseCursor;
    switch (icon) {
    case gui::CursorIcon::none_shown:
        return C::NoCursor;
    case gui::CursorIcon::text:
        return C::IBeamCursor;
    case gui::CursorIcon::resize_all:
    case gui::CursorIcon::grabbing:
        return C::DraggingHandCursor;
    case gui::CursorIcon::resize_vertical:
        return C::UpDownResizeCursor;
    case gui::CursorIcon::resize_horizontal:
        return C::LeftRightResizeCursor;
    case gui::CursorIcon::resize_nesw:
        return C::TopRightCornerResizeCursor;
    case gui::CursorIcon::resize_nwse:
        return C::BottomRightCornerResizeCursor;
    case gui::CursorIcon::pointing_hand:
    case gui::CursorIcon::grab:
        return C::PointingHandCursor;
    case gui::CursorIcon::crosshair:
        return C::CrosshairCursor;
    case gui::CursorIcon::not_allowed:
    case gui::CursorIcon::standard:
    default:
        return C::NormalCursor;
    }
}

std::array<std::uint8_t, 4> bytes_of(kelvane_ui::Color32 c) {
    return {c.r, c.g, c.b, 255};
}

void log_swallowed(const char* where, const std::exception_ptr& fault) {
    kelplugin::log_line(std::string("gui_host::editor: a fault in the ") + where +
                        " was swallowed: " + fault_text(fault));
}

// The X connection held by the calling thread until this goes.
struct HeldX {
    void* held = nullptr;
    ~HeldX() { let_go_x_connection(held); }
};

// A frame of the GL thread, from the context's activation to its release, is
// one piece of work, as a frame of the timer is (gl_frames.hpp), and like it
// holds the X connection it shares with the other threads from its start:
// the wait for the connection is no piece of work (a lost display makes Xlib
// end the process on whichever thread meets it, the connection held for
// good). Once the end has begun, no frame is drawn; the GL thread isn't ours
// and goes on, with nothing to draw.
void gl_frame_as_work(GlFrame frame, void* data) {
    HeldX x;
    rovivev::process_end::wait_aside([&] { x.held = hold_x_connection(); },
                                     [&] { let_go_x_connection(std::exchange(x.held, nullptr)); });
    const rovivev::process_end::Pass pass;
    if (pass)
        frame(data);
}

} // namespace

GuiEditor::GuiEditor(juce::AudioProcessor& processor, kelplugin::KelParams& params,
                     std::shared_ptr<SharedUi> ui, Size size, Size min_size,
                     std::shared_ptr<kelplugin::HostContext> context)
    : juce::AudioProcessorEditor(processor), params_(params), ui_(std::move(ui)),
      host_(processor, params,
            [this](std::uint32_t w, std::uint32_t h) {
                resize_request_ = Size{w, h};
                return true;
            }),
      context_(std::move(context)) {
    setOpaque(true);
    setWantsKeyboardFocus(true);
    setResizable(true, false);
    const Size most = largest_on_screen();
    setResizeLimits(static_cast<int>(min_size[0]), static_cast<int>(min_size[1]),
                    static_cast<int>(most[0]), static_cast<int>(most[1]));
    // The size may come from a saved state: it opens within the screen.
    const Size start = fit_to_screen(size);
    setSize(static_cast<int>(start[0]), static_cast<int>(start[1]));

    gui_ = make_context();
    {
        std::lock_guard lock(ui_->lock);
        try {
            if (ui_->ui)
                ui_->ui->on_open(host());
        } catch (...) {
            log_swallowed("window opening", std::current_exception());
        }
    }

    GuiWindowHandler::Setup setup;
    setup.pending_size = pending_size_;
    setup.device_lost = std::make_shared<std::atomic<bool>>(false);
    setup.repaint_due = repaint_due_;
    setup.logical_size = start;
    setup.pixels_per_point = scale();
    for (const kelplugin::ParamDesc& d : kelplugin::param_descs()) {
        setup.param_ids.push_back(d.id);
        setup.param_values.push_back(host().normalized(d.id));
    }
    link_.start(setup.device_lost, physical_size(start, setup.pixels_per_point));
    pending_size_->store(0);
    FramePort& port = *this;
    handler_ = std::make_unique<GuiWindowHandler>(port, std::move(setup));

    gate_gl_frames(gl_frame_as_work);
    gl_.setRenderer(this);
    gl_.setComponentPaintingEnabled(false);
    gl_.setContinuousRepainting(false);
    gl_.attachTo(*this);
    startTimer(tick_ms);
}

GuiEditor::~GuiEditor() {
    stopTimer();
    // A host closes the editor by deleting it, and saves the state after.
    finish_input();
    // The clipboard's thread ends with the window. A copy that is still the
    // clipboard's goes on to the framework's owner, which stays while the
    // plug-in is loaded, when it takes a text that long.
    if (auto kept = clipboard_.close(); kept && kept->size() < framework_clipboard_limit)
        juce::SystemClipboard::copyTextToClipboard(
            juce::String::fromUTF8(kept->data(), static_cast<int>(kept->size())));
    closing_ = true;
    gl_.detach();
    gl_.setRenderer(nullptr);
}

std::unique_ptr<gui::Context> GuiEditor::make_context() {
    auto ctx = std::make_unique<gui::Context>();
    gui::apply_visual_settings(*ctx, theme::dark());
    watch_repaints(*ctx, repaint_due_);
    return ctx;
}

void GuiEditor::state_changed() {
    std::lock_guard lock(ui_->lock);
    try {
        if (ui_->ui)
            ui_->ui->state_changed(host());
    } catch (...) {
        log_swallowed("state change", std::current_exception());
    }
}

void GuiEditor::finish_input() {
    if (std::exchange(finished_, true))
        return;
    close_fields();
}

void GuiEditor::close_fields() {
    handle_sent_x_events();
    handler_->close_fields();
}

void GuiEditor::notice_hiding() {
    // Asking the server is a round trip (and so is asking whether a top
    // window is minimised): it is asked only while a field may have the keys,
    // or input on its way may give them one.
    if (finished_ || (!typing_ && !handler_->input_pending()))
        return;
    const auto* peer = getPeer();
    if (isShowing() && peer != nullptr &&
        x_window_viewable(reinterpret_cast<unsigned long>(peer->getNativeHandle())))
        hidden_ = false;
    else if (!std::exchange(hidden_, true))
        close_fields();
}

void GuiEditor::resized() {
    // Held to the size limits whatever set the size: the GL surface and the
    // layout follow it.
    if (const auto* limits = getConstrainer()) {
        const int w =
            std::max(limits->getMinimumWidth(), std::min(getWidth(), limits->getMaximumWidth()));
        const int h =
            std::max(limits->getMinimumHeight(), std::min(getHeight(), limits->getMaximumHeight()));
        if (w != getWidth() || h != getHeight()) {
            setSize(w, h);
            return;
        }
    }
    if (getWidth() > 0 && getHeight() > 0)
        pending_size_->store(pack_size(static_cast<std::uint32_t>(getWidth()),
                                       static_cast<std::uint32_t>(getHeight())));
}

// Events.

template <class F> bool GuiEditor::guarded(F&& f) {
    try {
        return f();
    } catch (...) {
        log_swallowed("event handler", std::current_exception());
        return false;
    }
}

void GuiEditor::push(gui::Event e) {
    // Input while nothing can paint is dropped.
    if (link_.ready())
        handler_->push(std::move(e));
}

void GuiEditor::mouseMove(const juce::MouseEvent& e) {
    guarded([&] {
        handler_->set_modifiers(modifiers_of(e.mods));
        const double time =
            handler_->input_time(event_clock_.at(e.eventTime.toMilliseconds(), Clock::now()));
        push(pointer_moved(e.position, e.mods, time));
        return true;
    });
}

void GuiEditor::mouseDrag(const juce::MouseEvent& e) {
    mouseMove(e);
}

void GuiEditor::pointer_button(const juce::MouseEvent& e, bool pressed) {
    guarded([&] {
        handler_->set_modifiers(modifiers_of(e.mods));
        const gui::Vec2 at{e.position.x, e.position.y};
        const double time =
            handler_->input_time(event_clock_.at(e.eventTime.toMilliseconds(), Clock::now()));
        if (auto b = button_of(e.mods))
            push(gui::event::PointerButtonEvent{at, *b, pressed, handler_->modifiers(), time});
        return true;
    });
}

void GuiEditor::mouseDown(const juce::MouseEvent& e) {
    grabKeyboardFocus();
    pointer_button(e, true);
}

void GuiEditor::mouseUp(const juce::MouseEvent& e) {
    pointer_button(e, false);
}

void GuiEditor::mouseExit(const juce::MouseEvent&) {
    guarded([&] {
        push(gui::event::PointerGone{});
        return true;
    });
}

void GuiEditor::mouseWheelMove(const juce::MouseEvent& e, const juce::MouseWheelDetails& w) {
    guarded([&] {
        handler_->set_modifiers(modifiers_of(e.mods));
        push(wheel_event(w, handler_->modifiers(), gui::Vec2{e.position.x, e.position.y}));
        return true;
    });
}

bool GuiEditor::keyPressed(const juce::KeyPress& press) {
    return guarded([&] {
        handler_->set_modifiers(modifiers_of(press.getModifiers()));
        std::optional<unsigned int> code;
        const XKey* x = current_x_key();
        if (x != nullptr && x->pressed)
            code = x->keycode;
        const Composed composed = composed_for(x);
        if (!composed.key)
            return true;
        if (asks_paste(press)) {
            // The paste event stands for the key, which nothing else takes.
            const std::optional<gui::Key> key = convert_key(press);
            if (!code || !held_.press(*code, *key).repeat)
                paste(x);
            return true;
        }
        for (gui::Event& ev : key_down_events(held_, press, code))
            if (composed.text == Composed::Text::own ||
                !std::holds_alternative<gui::event::Text>(ev))
                push(std::move(ev));
        return true;
    });
}

// The framework hands on every release the server sent but those of a key
// repeat; which key went up is known from the event being handled. Every
// key going down comes here before its press, and the keys that type
// nothing alone (the keyboard's clipboard keys, the compose key) only here.
bool GuiEditor::keyStateChanged(bool is_key_down) {
    return guarded([&] {
        const XKey* x = current_x_key();
        if (x == nullptr || x->pressed != is_key_down)
            return false;
        if (!is_key_down) {
            for (gui::Event& ev : key_up_events(held_, x->keycode, handler_->modifiers()))
                push(std::move(ev));
            return false;
        }
        compose(*x);
        if (!composed_->composed.key)
            return true;
        const gui::Key key = x->keysym == x_paste_key  ? gui::Key::Paste
                             : x->keysym == x_copy_key ? gui::Key::Copy
                             : x->keysym == x_cut_key  ? gui::Key::Cut
                                                       : gui::Key::none;
        if (key == gui::Key::none || held_.press(x->keycode, key).repeat)
            return false;
        if (key == gui::Key::Paste)
            paste(x);
        else if (key == gui::Key::Copy)
            push(gui::event::Copy{});
        else
            push(gui::event::Cut{});
        return true;
    });
}

void GuiEditor::compose(const XKey& key) {
    const bool shortcut = (key.state & (x_control_mask | x_alt_mask)) != 0;
    // Input still on its way may give a text field the keys.
    const bool typing = typing_ || handler_->input_pending();
    Composed c = composer_.press(static_cast<std::uint32_t>(key.typed), shortcut || !typing);
    if (c.text == Composed::Text::composed)
        push(gui::event::Text{c.composed});
    composed_ = ComposedPress{key.keycode, key.time, std::move(c)};
}

Composed GuiEditor::composed_for(const XKey* key) {
    if (key == nullptr || !key->pressed || !composed_ || composed_->keycode != key->keycode ||
        composed_->time != key->time)
        return {};
    return std::exchange(composed_, std::nullopt)->composed;
}

void GuiEditor::paste(const XKey* key) {
    if (link_.ready())
        handler_->push_paste(clipboard_.read(
            key != nullptr ? static_cast<std::uint32_t>(key->time) : 0, paste_read));
}

namespace {

std::vector<std::string> paths_of(const juce::StringArray& files) {
    std::vector<std::string> out;
    for (const juce::String& f : files)
        out.push_back(f.toStdString());
    return out;
}

} // namespace

bool GuiEditor::isInterestedInFileDrag(const juce::StringArray& files) {
    return !files.isEmpty();
}

void GuiEditor::fileDragEnter(const juce::StringArray& files, int x, int y) {
    fileDragMove(files, x, y);
}

void GuiEditor::fileDragMove(const juce::StringArray& files, int x, int y) {
    guarded([&] {
        handler_->set_hovered_files(paths_of(files));
        push(gui::event::PointerMoved{
            {static_cast<float>(x), static_cast<float>(y)}, handler_->modifiers(), std::nullopt});
        return true;
    });
}

void GuiEditor::fileDragExit(const juce::StringArray&) {
    guarded([&] {
        handler_->set_hovered_files({});
        push(gui::event::PointerGone{});
        return true;
    });
}

void GuiEditor::filesDropped(const juce::StringArray& files, int x, int y) {
    guarded([&] {
        handler_->set_hovered_files({});
        if (link_.ready())
            handler_->drop_files(paths_of(files));
        push(gui::event::PointerMoved{
            {static_cast<float>(x), static_cast<float>(y)}, handler_->modifiers(), std::nullopt});
        return true;
    });
}

// A modifier key going down or up is an event among the others, so the
// frames that take the events before it still show the modifiers held then.
void GuiEditor::modifierKeysChanged(const juce::ModifierKeys& mods) {
    guarded([&] {
        if (std::optional<gui::Event> change = modifiers_change(handler_->modifiers(), mods))
            push(std::move(*change));
        handler_->set_modifiers(modifiers_of(mods));
        return true;
    });
}

void GuiEditor::focusGained(FocusChangeType) {
    follow_focus();
}

void GuiEditor::focusLost(FocusChangeType) {
    follow_focus();
}

void GuiEditor::follow_focus() {
    guarded([&] {
        const bool focused = hasKeyboardFocus(true);
        if (!focused) {
            for (gui::Event& ev : all_keys_up(held_, handler_->modifiers()))
                push(std::move(ev));
            composer_.reset();
        }
        handler_->set_focused(focused);
        if (!focused)
            notice_hiding();
        return true;
    });
}

// Frames.

void GuiEditor::timerCallback() {
    // The frame holds the X connection it shares with the GL thread from its
    // start: the wait for it is no piece of work, since a lost display makes
    // Xlib end the process on the GL thread with the connection held for good.
    HeldX x;
    rovivev::process_end::wait_aside([&] { x.held = hold_x_connection(); },
                                     [&] { let_go_x_connection(std::exchange(x.held, nullptr)); });
    // A frame is one piece of work that the process's end waits for; once the
    // process ends, no frame is made or drawn.
    const rovivev::process_end::Pass pass;
    if (!pass)
        return;
    // Input the GL thread's calls read off the socket would otherwise wait
    // for the next event to come.
    handle_queued_x_events();
    limit_to_screen(*this);
    notice_hiding();
    handler_->tick();
    keep_background();
}

void GuiEditor::keep_background() {
    auto* peer = getPeer();
    if (peer == nullptr || !background_)
        return;
    const auto window = reinterpret_cast<unsigned long>(peer->getNativeHandle());
    if (shown_background_ && shown_background_->window == window &&
        shown_background_->rgb == *background_)
        return;
    const juce::Rectangle<int> drawn =
        (peer->getComponent().getLocalArea(this, getLocalBounds()).toDouble() *
         peer->getPlatformScaleFactor())
            .getSmallestIntegerContainer();
    show_x_background(window, *background_,
                      {drawn.getX(), drawn.getY(), drawn.getWidth(), drawn.getHeight()});
    shown_background_ = ShownBackground{window, *background_};
}

bool GuiEditor::has_renderer() {
    if (link_.ready())
        return true;
    // The GL side makes the renderer in its next render callback.
    if (!link_.failed() && gl_.isAttached())
        gl_.triggerRepaint();
    return false;
}

void GuiEditor::rebuild(LostFlag lost, Size physical) {
    gui_ = make_context();
    held_ = {};
    typing_ = false;
    link_.start(std::move(lost), physical);
    if (gl_.isAttached())
        gl_.triggerRepaint();
}

float GuiEditor::scale() {
    double s = juce::Component::getApproximateScaleFactorForComponent(this);
    if (auto* top = getTopLevelComponent()) {
        if (const auto* d = juce::Desktop::getInstance().getDisplays().getDisplayForRect(
                top->getScreenBounds()))
            s *= d->scale;
    }
    return std::isfinite(s) && s > 0 ? static_cast<float>(s) : 1.0f;
}

FramePort::Painted GuiEditor::paint(gui::RawInput input) {
    std::exception_ptr fault;
    gui::FullOutput out = gui_->run(input, [&](gui::Context& ctx) {
        gui::Ui root = ctx.layer_ui(gui::Layer::middle);
        std::lock_guard lock(ui_->lock);
        try {
            if (ui_->ui)
                ui_->ui->ui(root, host());
        } catch (...) {
            fault = std::current_exception();
        }
    });
    if (fault)
        std::rethrow_exception(fault);

    if (out.platform.cursor != cursor_) {
        cursor_ = out.platform.cursor;
        setMouseCursor(cursor_of(cursor_));
    }
    Painted painted{out.repaint_after, {}, nullptr, gui_->has_queued_input()};
    typing_ = gui_->wants_keyboard_input();
    if (out.platform.copied_text) {
        painted.copied = std::make_shared<const std::string>(std::move(*out.platform.copied_text));
        clipboard_.own(painted.copied);
    }

    renderer::RenderLink::Frame frame;
    frame.textures = std::move(out.textures);
    frame.meshes = std::move(out.meshes);
    frame.pixels_per_point = out.pixels_per_point;
    frame.clear_color = bytes_of(gui::panel_fill(*gui_));
    const kelvane_ui::Color32 background = gui::window_fill(*gui_);
    background_ = (static_cast<unsigned long>(background.r) << 16) |
                  (static_cast<unsigned long>(background.g) << 8) | background.b;
    link_.hand(std::move(frame));
    gl_.triggerRepaint();

    // The UI object asks for the size a loaded state holds.
    if (auto size = std::exchange(resize_request_, std::nullopt)) {
        const Size fitted = fit_to_screen(*size, this);
        setSize(static_cast<int>(fitted[0]), static_cast<int>(fitted[1]));
    }
    painted.gpu_wait = link_.gpu_wait();
    return painted;
}

// Inside a frame of the GL thread, which is a piece of work of its own.
void GuiEditor::renderOpenGL() {
    link_.render(gl_);
}

void GuiEditor::newOpenGLContextCreated() {
    // The GL driver, loaded with a context (the first, or the first after it
    // was unloaded), registered its own exit handlers: the end of the
    // process, which stops the drawing first, goes before them. A context made
    // with the driver loaded adds nothing.
    rovivev::process_end::keep_first_after_loads();
}

void GuiEditor::openGLContextClosing() {
    link_.context_closing(!closing_);
}

} // namespace gui_host::editor
