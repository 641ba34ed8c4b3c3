#pragma once

// Paces painting by how long handing a frame to the GPU took: once that
// wait grows past 8 ms, frames are held back for up to 250 ms.

#include <chrono>
#include <optional>

namespace gui_host::editor {

class PaintPacer {
public:
    using Clock = std::chrono::steady_clock;
    static constexpr std::chrono::milliseconds slow{8};
    static constexpr std::chrono::milliseconds longest_hold{250};

    // After each paint: the time the last frame waited for the GPU.
    void record(Clock::duration wait, Clock::time_point now);
    bool hold(Clock::time_point now) const { return until_ && now < *until_; }
    Clock::duration smoothed() const { return smoothed_; }

private:
    Clock::duration smoothed_{};
    std::optional<Clock::time_point> until_;
};

} // namespace gui_host::editor
