#include "window.hpp"

#include "gui_host/editor/gui_editor.hpp"
#include "gui_host/editor/no_audio.hpp"
#include "gui_host/editor/screen_fit.hpp"
#include "kelplugin/log.hpp"
#include "kelplugin/standalone/signals.hpp"
#include "kelplugin/standalone/window_ending.hpp"

#include <juce_gui_basics/juce_gui_basics.h>

#include <X11/Xlib.h>

#include <pthread.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <exception>
#include <memory>
#include <optional>
#include <thread>

namespace kelplugin::standalone::window {

namespace {

// Without a window manager (or with one that lacks some atoms) the framework's
// window code provokes harmless X errors; Xlib's default handler would end the
// process.
extern "C" int log_x_error(Display*, XErrorEvent* e) {
    static std::atomic<int> logged{0};
    if (logged.fetch_add(1) < 5)
        log_line("X error " + std::to_string(static_cast<int>(e->error_code)) + " passed over");
    return 0;
}

// Made once and never destroyed: a thread held in Xlib outlives the process's
// static objects.
WindowEnding& ending() {
    static WindowEnding* const e = new WindowEnding;
    return *e;
}

// Xlib calls this when the connection to the X server breaks (the server
// ended, the window was killed, a forwarded session dropped), and ends the
// process with status 1 should it return. It never returns: the thread that
// met the break may hold Xlib's and the framework's locks, so it stays here
// while the main thread saves the state and ends the program, as after any
// fault of the window.
extern "C" int on_display_lost(Display* display) {
    const char* name = display != nullptr ? DisplayString(display) : nullptr;
    ending().tell({WindowEnd::fault, std::string("the connection to the X display ") +
                                         (name != nullptr ? name : "") + " was lost"},
                  false);
    for (;;)
        ::pause();
}

class MainWindow final : public juce::DocumentWindow, private juce::Timer, private WindowPort {
public:
    explicit MainWindow(WindowRequest& r)
        : juce::DocumentWindow("Kelvane Rivirav", juce::Colours::black,
                               juce::DocumentWindow::allButtons, false) {
        auto ui = std::make_shared<gui_host::editor::SharedUi>();
        ui->ui = r.editor.ui;
        const editor::SizeRules& rules = r.editor.rules;
        editor_ = std::make_unique<gui_host::editor::GuiEditor>(
            owner_, *r.params, std::move(ui),
            gui_host::editor::Size{rules.size.width, rules.size.height},
            gui_host::editor::Size{rules.min.width, rules.min.height},
            std::shared_ptr<HostContext>(std::move(r.context)));
        setUsingNativeTitleBar(true);
        setResizable(true, false);
        const gui_host::editor::Size most = gui_host::editor::largest_on_screen();
        setResizeLimits(static_cast<int>(rules.min.width), static_cast<int>(rules.min.height),
                        static_cast<int>(most[0]), static_cast<int>(most[1]));
        setContentNonOwned(editor_.get(), true);
        // One native window, made once everything above is set.
        addToDesktop();
        setVisible(true);
        build_step(r.params->shared());
        WindowPort& port = *this;
        app_ = std::make_unique<AppWindow>(port, r.requested, r.initial);
        startTimer(gui_host::editor::GuiEditor::tick_ms);
    }

    ~MainWindow() override {
        stopTimer();
        // What was typed reaches the editor before the state is saved.
        editor_->finish_input();
        clearContentComponent();
        editor_.reset();
    }

    void closeButtonPressed() override { juce::MessageManager::getInstance()->stopDispatchLoop(); }

    void resized() override {
        juce::DocumentWindow::resized();
        if (app_ != nullptr)
            if (auto* content = getContentComponent())
                app_->resized(content->getWidth(), content->getHeight());
    }

private:
    void timerCallback() override {
        if (asked_to_close()) {
            closeButtonPressed();
            return;
        }
        gui_host::editor::limit_to_screen(*this);
        app_->frame();
    }

    Size fit(Size asked) const override {
        const auto fitted = gui_host::editor::fit_to_screen({asked.width, asked.height}, this);
        return {fitted[0], fitted[1]};
    }
    void resize_window(std::uint32_t w, std::uint32_t h) override {
        setContentComponentSize(static_cast<int>(std::min<std::uint32_t>(w, 1 << 20)),
                                static_cast<int>(std::min<std::uint32_t>(h, 1 << 20)));
    }
    void resize_editor(std::uint32_t w, std::uint32_t h) override {
        const int width = static_cast<int>(std::min<std::uint32_t>(w, 1 << 20));
        const int height = static_cast<int>(std::min<std::uint32_t>(h, 1 << 20));
        if (editor_->getWidth() != width || editor_->getHeight() != height)
            editor_->setSize(width, height);
    }

    // The plug-in itself is run by the audio layer.
    gui_host::editor::NoAudio owner_;
    std::unique_ptr<gui_host::editor::GuiEditor> editor_;
    std::unique_ptr<AppWindow> app_;
};

std::optional<std::string> display_problem() {
    const char* name = std::getenv("DISPLAY");
    if (name == nullptr || *name == '\0')
        return "no X display is set (DISPLAY is empty)";
    Display* d = XOpenDisplay(nullptr);
    if (d == nullptr)
        return std::string("the X display ") + name + " doesn't answer";
    XCloseDisplay(d);
    return std::nullopt;
}

} // namespace

std::optional<std::string> Shell::cannot_open() {
    return display_problem();
}

WindowEnd Shell::run(WindowRequest request) {
    if (auto problem = display_problem())
        return {WindowEnd::cannot_open, *problem};
    // The thread may stay held in Xlib after this returns, so it owns what it uses.
    auto held = std::make_shared<WindowRequest>(std::move(request));
    std::thread window([held] {
        ::pthread_setname_np(::pthread_self(), "kelvane-window");
        WindowEnd end;
        try {
            XSetErrorHandler(log_x_error);
            XSetIOErrorHandler(on_display_lost);
            juce::ScopedJuceInitialiser_GUI framework;
            juce::MessageManager::getInstance()->setCurrentThreadAsMessageThread();
            {
                MainWindow main(*held);
                juce::MessageManager::getInstance()->runDispatchLoop();
            }
        } catch (const std::exception& e) {
            end = {WindowEnd::fault, e.what()};
        } catch (...) {
            end = {WindowEnd::fault, "an unknown fault"};
        }
        ending().tell(std::move(end), true);
    });
    const auto [end, by_window_thread] = ending().wait(asked_to_close);
    // A thread held by a lost display never ends, nor may one that didn't
    // answer: the process ends without it.
    if (by_window_thread)
        window.join();
    else
        window.detach();
    if (end.kind == WindowEnd::fault)
        std::fprintf(stderr, "Kelvane Rivirav: the window stopped: %s\n", end.reason.c_str());
    return end;
}

} // namespace kelplugin::standalone::window
