#pragma once

// The system clipboard of the editor's window. On X the clipboard's text
// belongs to whichever program copied it last, which sends it only when
// asked and may take its time (or never answer): the window's thread never
// waits for it. A thread of the clipboard's own, with an X connection of its
// own, serves the editor's copies to other programs and reads the text of
// others for a paste; it lives as long as the clipboard object and ends with
// it, at once.

#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

namespace gui_host::editor {

namespace x {
class Link;
}

// One read of the clipboard's text, shared by the reading thread and the
// window.
class ClipboardRead {
public:
    // The text once the read has ended: the clipboard's text, or empty when
    // it held no text, its owner didn't answer in time or no display could
    // be reached. None while the read goes on.
    std::optional<std::string> result() const {
        std::lock_guard guard(lock_);
        return text_;
    }
    void finish(std::string text) {
        std::lock_guard guard(lock_);
        if (!text_)
            text_ = std::move(text);
    }

private:
    mutable std::mutex lock_;
    std::optional<std::string> text_;
};

// The most text a paste takes from the clipboard; more gives none.
inline constexpr std::size_t clipboard_text_limit = 16u << 20;

class SystemClipboard {
public:
    SystemClipboard();
    // Ends the thread, as close() does.
    ~SystemClipboard();
    SystemClipboard(const SystemClipboard&) = delete;
    SystemClipboard& operator=(const SystemClipboard&) = delete;

    // Makes `text` the clipboard's text, and the primary selection's, for
    // every program, whatever its size. A read asked for after this, while
    // the clipboard is still the window's, gets `text` at once.
    void own(std::shared_ptr<const std::string> text);
    // Starts reading the text of the clipboard (the CLIPBOARD selection) of
    // the X display that DISPLAY names, as of the server time `when` of the
    // key that asked for it (0: now). Only a text answer counts. The read
    // gives up once `deadline` has passed.
    std::shared_ptr<ClipboardRead> read(std::uint32_t when, std::chrono::milliseconds deadline);
    // Ends the thread, which waits for no other program, and with it the
    // reads still going (with no text) and the serving of the window's copy.
    // Gives that copy's text when the server says that both selections are
    // still the window's, else null. Later calls give null.
    std::shared_ptr<const std::string> close();

    // The name of the thread.
    static constexpr const char* thread_name = "kel-clipboard";

private:
    struct State;
    void start();
    // The thread, and its work while its connection holds.
    static void run(const std::shared_ptr<State>& s);
    static void serve(State& s, x::Link& link);
    std::shared_ptr<State> state_;
    std::thread thread_;
};

} // namespace gui_host::editor
