#include "kel_testing/quitting.hpp"

namespace kel_testing::quitting {

std::atomic<bool> QUITTING{false};

} // namespace kel_testing::quitting

// LeakSanitizer's check as the process ends, in the sanitizer builds: left out
// once a test quits on purpose while the code under test works. A thread that
// stands still for good then keeps what it holds (a TLS library's state of
// that thread among it), which is no leak of the code but of the way the
// process ends.
extern "C" int __lsan_is_turned_off() {
    return kel_testing::quitting::QUITTING.load() ? 1 : 0;
}
