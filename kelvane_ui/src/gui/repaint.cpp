/*
 * Keeps one deadline, the earliest repaint asked for since the last take: a later request can only
 * bring it forward, and taking it clears it.
 */
#include "kelvane_ui/gui/repaint.hpp"

#include <algorithm>

namespace kelvane_ui::gui {

void RepaintSignal::request_after(std::chrono::duration<double> delay) {
    // Negated so that NaN, which fails every comparison, becomes zero like a negative delay.
    if (!(delay.count() >= 0))
        delay = std::chrono::duration<double>(0);
    delay = std::min(delay, std::chrono::duration<double>(86400.0 * 365));
    Callback callback;
    {
        std::lock_guard lock(mutex_);
        auto at = std::chrono::steady_clock::now() +
                  std::chrono::duration_cast<std::chrono::steady_clock::duration>(delay);
        if (!at_ || at < *at_)
            at_ = at;
        callback = callback_;
    }
    // Called with the lock released, so it may request again without deadlock.
    if (callback)
        callback(delay);
}

void RepaintSignal::set_callback(Callback callback) {
    std::lock_guard lock(mutex_);
    callback_ = std::move(callback);
}

std::optional<double> RepaintSignal::take() {
    std::lock_guard lock(mutex_);
    if (!at_)
        return std::nullopt;
    double left = std::chrono::duration<double>(*at_ - std::chrono::steady_clock::now()).count();
    at_.reset();
    return std::max(left, 0.0);
}

} // namespace kelvane_ui::gui
