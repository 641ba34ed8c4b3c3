/*
 * A background thread looks every 250 ms at the count of audio blocks and at the start report, and
 * logs a line when the output stops or resumes or the input's state changes. Each round gives a
 * Watch object the count and the stalled flag. The Watch keeps the last count, the time it changed
 * and the last input state, so a lasting condition is told once.
 */
#include "kelplugin/standalone/watchdog.hpp"

#include "kelplugin/log.hpp"
#include "rovivev/process_end.hpp"

#include <pthread.h>

#include <system_error>
#include <thread>

namespace kelplugin::standalone {

void Watch::output(std::uint64_t blocks, Clock::time_point now, std::atomic<bool>& stalled,
                   std::vector<std::string>& lines) {
    if (blocks != seen_) {
        seen_ = blocks;
        changed_ = now;
    }
    const bool stopped = now - changed_ >= std::chrono::seconds(3);
    // The flag is stored on every pass, and exchange gives back the earlier value, so a line is
    // added only when the two differ.
    const bool was = stalled.exchange(stopped);
    if (stopped && !was)
        lines.emplace_back("Warning: The audio output isn't playing");
    else if (!stopped && was)
        lines.emplace_back("The audio output plays again");
}

void Watch::input(const std::optional<Started>& report, std::vector<std::string>& lines) {
    // A report without an input leaves last_input_ alone, so the same state coming back later
    // isn't logged again.
    if (!report || !report->input || report->input->state == last_input_)
        return;
    last_input_ = report->input->state;
    const std::string& name = report->input->name;
    switch (last_input_) {
    case Input::Missing:
        lines.push_back("Warning: The audio input " + name + " isn't there");
        break;
    case Input::Opening:
        break;
    case Input::Open:
        lines.push_back("The audio input " + name + " is open");
        break;
    case Input::Failed:
        lines.push_back("Warning: Couldn't open the audio input " + name);
        break;
    }
}

std::optional<std::string> watch(std::shared_ptr<Shared> shared) {
    try {
        // The thread holds its own share of the counter, which therefore outlives the caller's
        // pointer.
        std::thread([shared = std::move(shared)] {
            ::pthread_setname_np(::pthread_self(), "audio-watch");
            Watch w(shared->blocks.load(), Clock::now());
            // The thread has no end of its own: it stands still as the
            // process ends.
            for (;;) {
                std::this_thread::sleep_for(std::chrono::milliseconds(250));
                const rovivev::process_end::Pass pass = rovivev::process_end::work();
                for (const std::string& line :
                     w.pass(shared->blocks.load(), Clock::now(), STALLED, [] { return started(); }))
                    log_line(line);
            }
        }).detach();
    } catch (const std::system_error& e) {
        return e.what();
    }
    return std::nullopt;
}

} // namespace kelplugin::standalone
