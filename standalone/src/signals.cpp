#include "kelplugin/standalone/signals.hpp"

#include <atomic>
#include <csignal>

namespace kelplugin::standalone {

namespace {

std::atomic<int> asked{0};
static_assert(std::atomic<int>::is_always_lock_free, "set in a signal handler");

extern "C" void on_signal(int signal) {
    int none = 0;
    asked.compare_exchange_strong(none, signal);
}

extern "C" void pass_over(int) {}

} // namespace

void close_on_signals() {
    struct sigaction a {};
    a.sa_handler = on_signal;
    sigemptyset(&a.sa_mask);
    for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT})
        sigaction(signal, &a, nullptr);
    // A closed terminal may take the pipe the log goes to with it: writing
    // then fails instead of ending the program before it saves. A handler
    // rather than ignoring the signal, so the programs it starts get the
    // default back.
    struct sigaction pass {};
    pass.sa_handler = pass_over;
    sigemptyset(&pass.sa_mask);
    sigaction(SIGPIPE, &pass, nullptr);
}

bool asked_to_close() {
    return asked.load() != 0;
}

int close_signal() {
    return asked.load();
}

} // namespace kelplugin::standalone
