#pragma once

// A scripted engine kit whose builds wait until the test opens the latch. It
// keeps every patch it was asked to build; the engines are fake ones that count
// their frees and play their build's number (1 for the first) as their level.

#include "kel_testing/wait.hpp"
#include "kelplugin/engine.hpp"
#include "support/fake_engine.hpp"

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <vector>

namespace view_test {

struct LatchKit final : kelplugin::EngineKit {
    kelplugin::Built build(rovivev::patch::Patch patch, std::size_t, std::size_t,
                           float rate) const override {
        std::unique_lock guard(lock);
        asked.push_back(std::move(patch));
        wake.notify_all();
        const auto number = static_cast<float>(asked.size());
        wake.wait(guard, [&] { return open; });
        auto e = std::make_unique<kelplugin::testing::FakeEngine>(rate, number);
        e->freed = &freed;
        built.fetch_add(1);
        return {std::move(e), {"a warning"}};
    }
    std::unique_ptr<kelplugin::MidiDecoder> midi_in() const override { return nullptr; }

    void set_open(bool o) {
        std::lock_guard guard(lock);
        open = o;
        wake.notify_all();
    }
    // Waits until `n` builds were asked for; false once the shared deadline has passed.
    bool wait_asked(std::size_t n) const {
        std::unique_lock guard(lock);
        return wake.wait_for(guard, kel_testing::wait_deadline, [&] { return asked.size() >= n; });
    }
    std::vector<rovivev::patch::Patch> patches() const {
        std::lock_guard guard(lock);
        return asked;
    }

    mutable std::mutex lock;
    mutable std::condition_variable wake;
    mutable std::vector<rovivev::patch::Patch> asked;
    bool open = false;
    mutable std::atomic<int> built{0};
    mutable std::atomic<int> freed{0};
};

// Runs `step` until `done` holds; false once the shared deadline has passed.
// For waiting on a build's thread, which the view itself never waits for.
template <class Step, class Done> bool until(Step step, Done done) {
    return kel_testing::wait_until(done, step);
}

} // namespace view_test
