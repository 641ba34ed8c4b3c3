#pragma once

// The editor window inside the host: a framework editor drawing through an
// OpenGL context. A 15 ms timer on the message thread runs the frame loop
// (GuiWindowHandler), which paints the UI object into a GUI context and hands
// the frame to the context's render callback on the framework's GL thread.
// The host opens the editor by creating it and closes it by deleting it, so
// every open gets a new editor, GUI context and renderer.

#include "gui_host/editor/clipboard.hpp"
#include "gui_host/editor/compose.hpp"
#include "gui_host/editor/host_context.hpp"
#include "gui_host/editor/juce_input.hpp"
#include "gui_host/editor/keys.hpp"
#include "gui_host/editor/repaint.hpp"
#include "gui_host/editor/window_handler.hpp"
#include "gui_host/editor/x_keys.hpp"
#include "gui_host/renderer/render_link.hpp"

#include "kelplugin/editor_ui.hpp"
#include "kelplugin/window_size.hpp"
#include "kelvane_ui/gui/context.hpp"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_opengl/juce_opengl.h>

#include <memory>
#include <mutex>
#include <optional>

namespace gui_host::editor {

// The UI object behind its lock; every call into it holds the lock.
struct SharedUi {
    std::mutex lock;
    std::shared_ptr<kelplugin::EditorUi> ui;
};

class GuiEditor final : public juce::AudioProcessorEditor,
                        public juce::FileDragAndDropTarget,
                        private juce::OpenGLRenderer,
                        private juce::Timer,
                        private FramePort {
public:
    static constexpr Size default_min_size{kelplugin::smallest_window.width,
                                           kelplugin::smallest_window.height};
    static constexpr int tick_ms = 15;
    // How long a paste waits for the clipboard's owner to send its text.
    static constexpr std::chrono::milliseconds paste_read{2000};
    // The framework's own clipboard owner refuses texts of this many bytes
    // or more.
    static constexpr std::size_t framework_clipboard_limit = 1000000;

    // A size of (w, h) logical pixels, held between the smallest editor and
    // what the screen shows (`fit_to_screen`), as are the sizes the UI object
    // asks for later. The editor's size limits, which the host's size checks
    // answer from, are the same: `min_size` and the display it is on.
    // With a context, the UI object talks to it instead of the processor's
    // parameters (a program that is its own host).
    GuiEditor(juce::AudioProcessor& processor, kelplugin::KelParams& params,
              std::shared_ptr<SharedUi> ui, Size size, Size min_size = default_min_size,
              std::shared_ptr<kelplugin::HostContext> context = nullptr);
    ~GuiEditor() override;

    // The host reports a change of the plug-in's state.
    void state_changed();
    // At the window's end: the input the server has sent, and what waits
    // behind a paste, reach the UI object, and a last frame takes the keyboard
    // focus from its fields (which confirms a rename or a formula being
    // typed), so the state saved then holds what was typed. Once only.
    // Deleting the editor (a host closing it) does it; a program that takes
    // the editor out of its own window first calls it before. A host that
    // hides the window instead (it, or a window it lies in, unmapped) has the
    // same done each time the window stops showing (`notice_hiding`), and the
    // editor goes on when it shows again.
    void finish_input();

    const std::shared_ptr<std::atomic<std::uint64_t>>& pending_size() const {
        return pending_size_;
    }
    GuiWindowHandler& handler() { return *handler_; }
    const renderer::RenderLink& link() const { return link_; }
    juce::OpenGLContext& gl() { return gl_; }

    // Component.
    void resized() override;
    void paint(juce::Graphics&) override {}
    void mouseMove(const juce::MouseEvent& e) override;
    void mouseDrag(const juce::MouseEvent& e) override;
    void mouseDown(const juce::MouseEvent& e) override;
    void mouseUp(const juce::MouseEvent& e) override;
    void mouseExit(const juce::MouseEvent& e) override;
    void mouseWheelMove(const juce::MouseEvent& e, const juce::MouseWheelDetails& w) override;
    bool keyPressed(const juce::KeyPress& press) override;
    bool keyStateChanged(bool is_key_down) override;
    void modifierKeysChanged(const juce::ModifierKeys& mods) override;
    // The keyboard focus, which the window's own focus carries.
    void focusGained(FocusChangeType cause) override;
    void focusLost(FocusChangeType cause) override;
    // Files dragged over the window and dropped on it.
    bool isInterestedInFileDrag(const juce::StringArray& files) override;
    void fileDragEnter(const juce::StringArray& files, int x, int y) override;
    void fileDragMove(const juce::StringArray& files, int x, int y) override;
    void fileDragExit(const juce::StringArray& files) override;
    void filesDropped(const juce::StringArray& files, int x, int y) override;

private:
    // OpenGLRenderer, on the GL thread.
    void newOpenGLContextCreated() override;
    void renderOpenGL() override;
    void openGLContextClosing() override;
    // Timer.
    void timerCallback() override;
    // FramePort.
    bool has_renderer() override;
    void rebuild(LostFlag lost, Size physical) override;
    void resize_renderer(Size physical) override { link_.resize(physical); }
    float scale() override;
    double normalized(std::uint32_t id) override { return host().normalized(id); }
    Painted paint(kelvane_ui::gui::RawInput input) override;

    std::unique_ptr<kelvane_ui::gui::Context> make_context();
    // Runs one event's handling; a fault is logged and the event answered not handled.
    template <class F> bool guarded(F&& f);
    void push(kelvane_ui::gui::Event e);
    void pointer_button(const juce::MouseEvent& e, bool pressed);
    // Reads the system clipboard for a paste asked for by `key` (the X key
    // event, when known).
    void paste(const XKey* key);
    // Follows the keyboard focus; keys held when it leaves are let go, as
    // their releases will go to another window.
    void follow_focus();
    // The input still on its way reaches the UI object, and a frame takes
    // the keyboard focus from its fields: at the window's end, and when it
    // is hidden.
    void close_fields();
    // Closes the fields once each time the window stops showing while they
    // may hold what was typed: the X server no longer shows its window (it,
    // or a window it lies in, unmapped, as when a host hides it or a window
    // is minimised). At each tick, and when the keyboard focus leaves, as it
    // does when the window is hidden.
    void notice_hiding();
    // Composes a key going down; a composed text goes to the frames at once.
    void compose(const XKey& key);
    // Gives the window the editor's background where the editor isn't
    // drawn (x_background.hpp), whenever the window or the colour changes.
    void keep_background();
    // What composing made of the key press being handled; the key's own text
    // when it wasn't composed.
    Composed composed_for(const XKey* key);

    kelplugin::KelParams& params_;
    std::shared_ptr<SharedUi> ui_;
    std::shared_ptr<std::atomic<std::uint64_t>> pending_size_ =
        std::make_shared<std::atomic<std::uint64_t>>(0);
    std::shared_ptr<RepaintDeadline> repaint_due_ = std::make_shared<RepaintDeadline>();
    JuceHostContext host_;
    std::shared_ptr<kelplugin::HostContext> context_;
    kelplugin::HostContext& host() { return context_ ? *context_ : host_; }
    std::optional<Size> resize_request_;
    std::unique_ptr<kelvane_ui::gui::Context> gui_;
    renderer::RenderLink link_;
    std::unique_ptr<GuiWindowHandler> handler_;
    SystemClipboard clipboard_;
    HeldKeys held_;
    Composer composer_ = Composer::for_locale();
    // The last key that went down, and what composing made of it, until its
    // press takes it.
    struct ComposedPress {
        unsigned int keycode = 0;
        unsigned long time = 0;
        Composed composed;
    };
    std::optional<ComposedPress> composed_;
    // A text field (or a widget that reads typing) had the keys in the last
    // frame: only then do keys compose.
    bool typing_ = false;
    EventClock event_clock_;
    kelvane_ui::gui::CursorIcon cursor_ = kelvane_ui::gui::CursorIcon::standard;
    std::atomic<bool> closing_{false};
    bool finished_ = false;
    // The fields were closed as the window stopped showing, and it hasn't
    // been seen showing since.
    bool hidden_ = false;
    // The editor's background as the last frame drew it (0xRRGGBB), and the
    // window that has it as its own, with the colour it has.
    std::optional<unsigned long> background_;
    struct ShownBackground {
        unsigned long window = 0;
        unsigned long rgb = 0;
    };
    std::optional<ShownBackground> shown_background_;
    juce::OpenGLContext gl_;
};

} // namespace gui_host::editor
