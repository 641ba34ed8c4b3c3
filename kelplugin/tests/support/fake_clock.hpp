#pragma once

// A clock for code that waits: sleeping moves the time on at once, so waits
// of minutes take no real time.

#include "kelplugin/account.hpp"

#include <atomic>
#include <memory>

namespace kelplugin::testing {

struct FakeClock {
    std::shared_ptr<std::atomic<double>> t = std::make_shared<std::atomic<double>>(1000.0);

    double now() const { return t->load(); }
    account::Clock clock() const {
        return {[t = t] { return t->load(); }, [t = t](double d) { t->fetch_add(d); }};
    }
};

} // namespace kelplugin::testing
