#pragma once

// The worker thread of one instance: rebuilds the engine when the engine rate
// or the modules the patch uses change, applies state the host loaded, frees
// retired engines and republishes the state the host saves.

#include "kelplugin/engine.hpp"
#include "kelplugin/params.hpp"
#include "kelplugin/shared.hpp"

#include <condition_variable>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <thread>
#include <vector>

namespace kelplugin {

class Worker {
public:
    // Starts the thread "kelvane-worker"; on failure logs a warning and runs none.
    explicit Worker(std::weak_ptr<Shared> shared);
    // Stops the thread and joins it (once the process ends too: the thread
    // then waits only for this).
    ~Worker();
    Worker(const Worker&) = delete;
    Worker& operator=(const Worker&) = delete;

    bool running() const { return thread_.joinable(); }
    // Ends the current wait at once, so that a request just made is served now.
    void wake();

private:
    void main(std::weak_ptr<Shared> shared);

    std::mutex lock_;
    std::condition_variable wake_;
    bool stop_ = false;
    bool woken_ = false;
    std::thread thread_;
};

// Applies saved-state bytes the host loaded (already taken out of `loaded`);
// answers false (and logs) when they do not read.
bool apply_loaded(Shared& shared, std::span<const std::uint8_t> bytes);
// The worker's step for loaded state: applies the bytes waiting in `loaded`,
// which leave it once they are in place (or did not read). False when there
// were none or they did not read.
bool apply_pending_state(Shared& shared);

// check false: rebuild for the current engine rate. check true: rescan, and
// rebuild only when something the playing patch uses changed.
void run_task(Shared& shared, bool check);

// Hands an engine that the editor built from an edit of the playing patch to
// the audio thread, which carries module state over and does not cross-fade.
void swap_in(KelParams& params, Shared& shared, const rovivev::patch::Patch& patch,
             std::unique_ptr<Engine> engine, std::vector<std::string> warnings);

} // namespace kelplugin
