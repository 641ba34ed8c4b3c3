/*
 * Drives one registered module through ModuleHarness, without building a graph, and reads the
 * effects back from the Probe inside it. Knobs, modes, inputs and ticks go in through the harness;
 * outputs, MIDI, channel frame and lights come out.
 */
#include "support/fixtures.hpp"
#include "support/module_harness.hpp"

#include <gtest/gtest.h>

using namespace rovivev;
using namespace rovivev::testkit;

TEST(ModuleHarness, DrivesAModuleLikeAGraph) {
    FixtureSpec s("test/Harnessed", 2, 1, 2);
    s.inputs[1].normal = 0.25f;
    s.params[0].max = 10.0f;
    s.params[0].default_ = 1.0f;
    s.params[1].mapping = spec::Mapping::fraction();
    s.params[1].max = 127.0f;
    s.modes = {{"m", 3, 1}};
    // The kind must be registered before the harness asks for it by name; an unknown name leaves
    // made() false, as the last check shows.
    Registered kind(s, {.role = module::output, .sends_midi = true, .n_lights = 2});

    ModuleHarness h("test/Harnessed", 44100.0f);
    ASSERT_TRUE(h.made());
    Probe& p = h.as<Probe>();
    EXPECT_EQ(p.params[0], 1.0f); // spec defaults
    EXPECT_EQ(p.modes[0], 1);
    EXPECT_EQ(p.connected, (std::vector<bool>{false, false}));
    h.knob(1, 127.0f); // through to_real
    EXPECT_EQ(p.params[1], 1.0f);
    h.mode(0, 9); // limited to the count
    EXPECT_EQ(p.modes[0], 2);

    h.tick();
    EXPECT_EQ(h.out(0), 1.25f); // knob 0 + the normal of input 1
    h.input(0, 1.0f);
    EXPECT_EQ(p.connected, (std::vector<bool>{true, false}));
    EXPECT_EQ(h.record(3, 0), (std::vector<float>{2.25f, 2.25f, 2.25f}));
    EXPECT_EQ(h.midi().size(), 3u);
    // The call before took the messages, so a second one finds none.
    EXPECT_TRUE(h.midi().empty());
    EXPECT_EQ(h.frame()[0], 1.0f);
    EXPECT_EQ(h.frame()[1], 0.25f);
    EXPECT_EQ(h.lights(), (std::vector<float>{1.0f, 2.0f}));
    h.unplug(0);
    h.tick();
    EXPECT_EQ(h.out(0), 1.25f);
    // One tick, three from record and one after unplugging.
    EXPECT_EQ(h.context().sample_count, 5u);
    EXPECT_EQ(h.context().rate, 44100.0f);

    EXPECT_FALSE(ModuleHarness("no/Such").made());
}
