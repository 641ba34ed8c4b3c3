#include "kelplugin/standalone/signals.hpp"

#include <atomic>
#include <csignal>

namespace kelplugin::standalone {

namespace {

std::atomic<bool> asked{false};

extern "C" void on_signal(int) {
    asked.store(true);
}

} // namespace

void close_on_signals() {
    struct sigaction a {};
    a.sa_handler = on_signal;
    sigemptyset(&a.sa_mask);
    sigaction(SIGINT, &a, nullptr);
    sigaction(SIGTERM, &a, nullptr);
}

bool asked_to_close() {
    return asked.load();
}

} // namespace kelplugin::standalone
