/*
 * Checks the environment handed to the restarted program and the step that stops the devices
 * before it.
 */
#include "kelplugin/standalone/restart.hpp"

#include <gtest/gtest.h>

namespace {

TEST(Restart, EnvironmentGainsTheWaitOnce) {
    std::string a = "PATH=/bin", b = "KELVANE_RESTART_WAIT_MS=5", c = "HOME=/h";
    char* env[] = {a.data(), b.data(), c.data(), nullptr};
    // The old value 5 is dropped and not kept beside the new one, which goes last.
    EXPECT_EQ(kelplugin::standalone::restart_environment(env),
              (std::vector<std::string>{"PATH=/bin", "HOME=/h", "KELVANE_RESTART_WAIT_MS=600"}));
}

TEST(Restart, TheStopStepRunsOnce) {
    int stops = 0;
    kelplugin::standalone::set_before_exit([&] { ++stops; });
    kelplugin::standalone::stop_devices();
    // The second call must find nothing left to run.
    kelplugin::standalone::stop_devices();
    EXPECT_EQ(stops, 1);
}

} // namespace
