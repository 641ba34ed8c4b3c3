/*
 * Sets a time to hold painting until when frames wait long, judged by a peak of the waits that
 * decays with each record.
 */
#include "gui_host/editor/pacer.hpp"

#include <algorithm>

namespace gui_host::editor {

void PaintPacer::record(Clock::duration wait, Clock::time_point now) {
    const auto decayed = std::chrono::duration_cast<Clock::duration>(smoothed_ * 0.85);
    // A 20 ms wait followed by zeros counts as 17 ms, then 14.45 ms.
    smoothed_ = std::max(decayed, std::max(wait, Clock::duration::zero()));
    if (smoothed_ < slow) {
        until_.reset();
    } else {
        until_ = now + std::min<Clock::duration>(smoothed_, longest_hold);
    }
}

} // namespace gui_host::editor
