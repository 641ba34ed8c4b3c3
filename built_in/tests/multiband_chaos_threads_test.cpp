// One thread ticks an instance while another draws and points at its screen
// and sets knobs; run under ThreadSanitizer this shows every value both sides
// touch is safe to share.

#include "Chaos/chaos.hpp"
#include "Multiband/multiband.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>

namespace {

using Fill = kelvane_built_in_table& (*)(kelvane_built_in_table&) noexcept;

void tick_while_the_editor_works(Fill fill) {
    kelvane_built_in_table t{};
    fill(t);
    void* p = t.new_instance(48000);
    ASSERT_NE(p, nullptr);
    std::atomic<bool> done{false}, editing{false};
    std::thread audio([&] {
        // Ticks only once the editor side is at work, so the two overlap even
        // when this thread would otherwise finish before the other starts.
        while (!editing.load())
            std::this_thread::yield();
        float in[3] = {}, out[4] = {};
        float lights[2] = {};
        for (int n = 0; n < 48000; ++n) {
            in[0] = in[1] = in[2] = 3 * std::sin(float(n) * 0.05f);
            t.tick(p, in, out);
            t.lights(p, lights, 2);
        }
        done.store(true);
    });
    // Presses, drags, wheel turns and double clicks over the graph and the
    // strip, with draws and knob reads between them.
    int round = 0;
    do {
        const float x = 20 + float(round * 37 % 480);
        const float y = round % 3 == 0 ? 234 : 100;
        t.pointer(p, 1, 0, 0, x, y, 0, 0);
        t.pointer(p, 3, 0, 0, x + 3, y - 4, 3, -4);
        t.pointer(p, 2, 0, 0, x + 3, y - 4, 0, 0);
        t.pointer(p, 4, 0, 0, x, y, 0, 50);
        if (round % 5 == 0)
            t.pointer(p, 5, 0, 0, x, y, 0, 0);
        t.set_param(p, std::uint32_t(round % 4), 0.5f);
        std::uint32_t words = 0;
        t.draw(p, &words);
        for (std::uint32_t i = 0; i < 8; ++i)
            t.get_param(p, i);
        ++round;
        editing.store(true);
    } while (!done.load());
    audio.join();
    t.free_instance(p);
}

TEST(ScreenModuleThreads, MultibandTicksWhileItsScreenIsUsed) {
    tick_while_the_editor_works(&multiband::kelvane_built_in);
}

TEST(ScreenModuleThreads, ChaosTicksWhileItsScreenIsUsed) {
    tick_while_the_editor_works(&chaos::kelvane_built_in);
}

} // namespace
