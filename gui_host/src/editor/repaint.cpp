/*
 * Keeps the earliest repaint time asked for, behind a mutex so that requests and polls may come
 * from different threads.
 */
#include "gui_host/editor/repaint.hpp"

#include <algorithm>

namespace gui_host::editor {

void RepaintDeadline::request(std::chrono::duration<double> delay, Clock::time_point now) {
    // Negated so that a NaN, like a negative delay, becomes zero.
    if (!(delay.count() >= 0))
        delay = std::chrono::duration<double>(0);
    // Capped before the cast, since a huge or infinite delay would overflow the clock's integer
    // duration.
    delay = std::min<std::chrono::duration<double>>(delay, longest_delay);
    const auto at = now + std::chrono::duration_cast<Clock::duration>(delay);
    std::lock_guard lock(mutex_);
    if (!at_ || at < *at_)
        at_ = at;
}

std::optional<RepaintDeadline::Clock::time_point> RepaintDeadline::get() const {
    std::lock_guard lock(mutex_);
    return at_;
}

bool RepaintDeadline::take_due(Clock::time_point now) {
    std::lock_guard lock(mutex_);
    if (!at_ || now < *at_)
        return false;
    at_.reset();
    return true;
}

void RepaintDeadline::clear() {
    std::lock_guard lock(mutex_);
    at_.reset();
}

void watch_repaints(kelvane_ui::gui::Context& ctx, std::shared_ptr<RepaintDeadline> deadline) {
    // The callback's own share keeps the deadline alive for as long as the callback exists.
    ctx.set_repaint_callback([deadline = std::move(deadline)](std::chrono::duration<double> delay) {
        deadline->request(delay);
    });
}

} // namespace gui_host::editor
