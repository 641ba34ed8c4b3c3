#pragma once

// How the window's life ended, told by the first that knows: the window
// thread when it returns, Xlib when the connection to the display breaks, or
// the main thread itself when the program was asked to end and the window
// thread doesn't answer in time (a frame that takes long, a frozen thread).

#include "kelplugin/standalone/app.hpp"

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>

namespace kelplugin::standalone {

// How long the window thread has to close the window once the program is
// asked to end; after it the program saves and ends without it.
inline constexpr std::chrono::milliseconds window_grace{2000};

class WindowEnding {
public:
    struct Told {
        WindowEnd end;
        bool by_window_thread = false; // which then ends at once
    };

    // The first told end holds.
    void tell(WindowEnd end, bool by_window_thread);

    // Waits until told. Once `asked` holds, the window thread has `grace` to
    // tell; then the wait ends as a close told by no thread, and says so in
    // the log.
    Told wait(const std::function<bool()>& asked, std::chrono::milliseconds grace = window_grace);

private:
    std::mutex lock_;
    std::condition_variable changed_;
    std::optional<Told> told_;
};

} // namespace kelplugin::standalone
