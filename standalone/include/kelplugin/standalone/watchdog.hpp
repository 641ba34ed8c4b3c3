#pragma once

// The "audio-watch" thread: four times a second it checks that the plug-in is
// still asked for blocks and logs what becomes of the output and the input.

#include "kelplugin/shared.hpp"
#include "kelplugin/standalone/report.hpp"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace kelplugin::standalone {

// One watchdog's memory between passes.
class Watch {
public:
    Watch(std::uint64_t blocks, Clock::time_point now) : seen_(blocks), changed_(now) {}

    // One pass: swaps the stopped state into `stalled` and gives the lines to
    // log. `report` is read after the swap.
    template <class Report>
    std::vector<std::string> pass(std::uint64_t blocks, Clock::time_point now,
                                  std::atomic<bool>& stalled, Report&& report) {
        std::vector<std::string> lines;
        output(blocks, now, stalled, lines);
        input(report(), lines);
        return lines;
    }

private:
    void output(std::uint64_t blocks, Clock::time_point now, std::atomic<bool>& stalled,
                std::vector<std::string>& lines);
    void input(const std::optional<Started>& report, std::vector<std::string>& lines);

    std::uint64_t seen_;
    Clock::time_point changed_;
    Input last_input_ = Input::Opening;
};

// Starts the watchdog thread; the error's text when it cannot start.
std::optional<std::string> watch(std::shared_ptr<Shared> shared);

} // namespace kelplugin::standalone
