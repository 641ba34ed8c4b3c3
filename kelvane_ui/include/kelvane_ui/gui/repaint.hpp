#pragma once

// Repaint requests of one GUI context, shared so that helper threads can ask
// for a frame without holding the context itself.

#include <chrono>
#include <functional>
#include <mutex>
#include <optional>

namespace kelvane_ui::gui {

class RepaintSignal {
public:
    using Callback = std::function<void(std::chrono::duration<double> delay)>;

    // Any thread: a frame now, or after the delay (the earliest request wins).
    // The callback (the window host's) hears of each request on the asking thread.
    void request() { request_after(std::chrono::duration<double>(0)); }
    void request_after(std::chrono::duration<double> delay);
    void set_callback(Callback callback);

    // The frame's side: seconds until the earliest request, none when none is
    // pending; clears it.
    std::optional<double> take();

private:
    std::mutex mutex_;
    std::optional<std::chrono::steady_clock::time_point> at_;
    Callback callback_;
};

} // namespace kelvane_ui::gui
