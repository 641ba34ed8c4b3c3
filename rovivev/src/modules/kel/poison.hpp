#pragma once

// Process-wide folders and caches are unusable after an operation failed while
// holding their lock: the guard below marks them when an exception leaves the
// locked scope, and later callers answer with their "can't be read now" result.

#include <atomic>
#include <exception>

namespace rovivev::modules::kel {

class PoisonOnUnwind {
public:
    explicit PoisonOnUnwind(std::atomic<bool>& poisoned)
        : poisoned_(poisoned), exceptions_(std::uncaught_exceptions()) {}
    ~PoisonOnUnwind() {
        if (std::uncaught_exceptions() > exceptions_)
            poisoned_.store(true);
    }
    PoisonOnUnwind(const PoisonOnUnwind&) = delete;
    PoisonOnUnwind& operator=(const PoisonOnUnwind&) = delete;

private:
    std::atomic<bool>& poisoned_;
    int exceptions_;
};

} // namespace rovivev::modules::kel
