#pragma once

// The GUI's requests for a later repaint folded into one deadline that the
// frame loop polls.

#include "kelvane_ui/gui/context.hpp"

#include <chrono>
#include <memory>
#include <mutex>
#include <optional>

namespace gui_host::editor {

class RepaintDeadline {
public:
    using Clock = std::chrono::steady_clock;
    static constexpr std::chrono::seconds longest_delay{3600};

    // Any thread: a repaint after the delay (capped at longest_delay); the
    // earliest stored deadline wins.
    void request(std::chrono::duration<double> delay, Clock::time_point now = Clock::now());
    std::optional<Clock::time_point> get() const;
    // The frame loop: true, and the deadline cleared, when one is stored and
    // `now` has reached it.
    bool take_due(Clock::time_point now = Clock::now());
    void clear();

private:
    mutable std::mutex mutex_;
    std::optional<Clock::time_point> at_;
};

// Makes the context's repaint requests write the shared deadline, in place of
// any callback the context held.
void watch_repaints(kelvane_ui::gui::Context& ctx, std::shared_ptr<RepaintDeadline> deadline);

} // namespace gui_host::editor
