#pragma once

// The system clipboard's text, read without holding up the window. On X the
// text of the clipboard belongs to whichever program copied it last, which
// sends it only when asked and may take its time (or never answer): the
// window's thread never waits for it. The read runs on a thread and an X
// connection of its own and hands its one result over.

#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace gui_host::editor {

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

// Starts reading the text of the clipboard (the CLIPBOARD selection) of the
// X display that DISPLAY names, as of the server time `when` of the key that
// asked for it (0: now). The read gives up once `deadline` has passed.
std::shared_ptr<ClipboardRead> read_clipboard(std::uint32_t when,
                                              std::chrono::milliseconds deadline);

} // namespace gui_host::editor
