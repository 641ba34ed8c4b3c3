// A few states of the Multiband and Chaos screens as pictures.

#include "Chaos/chaos.hpp"
#include "Multiband/multiband.hpp"

#include "support/golden.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace {

using Fill = kelvane_built_in_table& (*)(kelvane_built_in_table&) noexcept;

// One picture to take: name labels the golden, and make brings a fresh instance into the state to
// be drawn, using the table's own calls.
struct State {
    const char* name;
    std::function<void(const kelvane_built_in_table&, void*)> make;
};

// Each state gets its own table and instance, so knobs, signal and selection can't carry over from
// one picture to the next, and the states can be listed in any order.
void picture_states(Fill fill, std::initializer_list<State> states, float x, float y, float w,
                    float h, float scale) {
    for (const State& s : states) {
        kelvane_built_in_table t{};
        fill(t);
        // The rate has to match the 48000 that play divides by, or the tones would land at other
        // frequencies.
        void* p = t.new_instance(48000);
        s.make(t, p);
        std::uint32_t words = 0;
        const float* list = t.draw(p, &words);
        ASSERT_NE(list, nullptr) << s.name;
        screen_test::expect_golden(
            screen_test::picture_of(std::span<const float>(list, words), x, y, w, h, scale),
            s.name);
        // The instance outlives the comparison, because list was handed out by its draw call and
        // is read until then.
        t.free_instance(p);
    }
}

// L carries a tone at `hz` of amplitude `volts` for `samples`.
void play(const kelvane_built_in_table& t, void* p, double hz, float volts, int samples) {
    // The other inputs stay at 0, and the outputs are thrown away: the ticks matter only for what
    // they leave in the instance.
    float in[3] = {}, out[2] = {};
    for (int n = 0; n < samples; ++n) {
        // The phase starts from n = 0 in each call, so a state gets the same samples every run.
        in[0] = volts * float(std::sin(2 * 3.141592653589793 * hz * n / 48000));
        t.tick(p, in, out);
    }
}

TEST(ScreenPictures, Multiband) {
    picture_states(&multiband::kelvane_built_in,
                   {
                       {"multiband_new", [](const auto&, void*) {}},
                       {"multiband_compressing",
                        [](const kelvane_built_in_table& t, void* p) {
                            // 9000 samples are 187.5 ms, about 131 periods of the 700 Hz tone.
                            play(t, p, 700, 4, 9000);
                            // The second argument picks the event: 1 presses, 2 releases, 3 moves
                            // and 5 double-clicks. The last two numbers of a move are its
                            // distance, so going from y 100 to y 80 passes -20.
                            t.pointer(p, 1, 0, 0, 255, 100, 0,
                                      0); // select band 2 and drag its threshold
                            t.pointer(p, 3, 0, 0, 255, 80, 0, -20);
                            t.set_param(p, 13, 1); // band 1 bypassed
                        }},
                       {"multiband_split_and_soloed",
                        [](const kelvane_built_in_table& t, void* p) {
                            // The split has to come first, since the Solo pressed next belongs to
                            // the band it makes.
                            t.pointer(p, 5, 0, 0, 420, 120, 0, 0); // split band 3
                            t.pointer(p, 1, 0, 0, 420, 234, 0, 0); // its Solo
                            t.pointer(p, 2, 0, 0, 420, 234, 0, 0);
                            t.pointer(p, 3, 0, 0, 172, 120, 0, 0); // hover over the 200 Hz line
                            // The tone plays after the edits, so it runs through the bands as they
                            // are drawn.
                            play(t, p, 5000, 2, 9000);
                        }},
                       {"multiband_one_band",
                        [](const kelvane_built_in_table& t, void* p) { t.set_param(p, 4, 1); }},
                   },
                   6, 20, 498, 230, 1);
}

TEST(ScreenPictures, Chaos) {
    picture_states(&chaos::kelvane_built_in,
                   {
                       {"chaos_lorenz",
                        [](const kelvane_built_in_table& t, void* p) {
                            t.set_param(p, 1, 20);
                            float in = 0, out[4] = {};
                            // The input is held at 0 for half a second, so the trace drawn is the
                            // module's own motion.
                            for (int n = 0; n < 24000; ++n)
                                t.tick(p, &in, out);
                        }},
                       {"chaos_thomas_y_z",
                        [](const kelvane_built_in_table& t, void* p) {
                            t.set_param(p, 0, 2);
                            t.set_param(p, 1, 4);
                            t.set_param(p, 2, 1);
                            float in = 0, out[4] = {};
                            // Two seconds of ticks, four times as long as for the picture above.
                            for (int n = 0; n < 96000; ++n)
                                t.tick(p, &in, out);
                            t.pointer(p, 1, 0, 0, 100, 100, 0, 0);
                            t.pointer(p, 1, 0, 0, 100, 100, 0, 0);
                        }},
                   },
                   8, 22, 239, 132, 2);
}

} // namespace
