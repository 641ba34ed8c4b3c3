// Counts every exit handler registered in this program. In a file of its own:
// the code that calls __cxa_atexit in a file that defines it isn't led
// through the end's wrap, so the end wouldn't follow the handlers it
// registers.
#include "registered.hpp"

#include <dlfcn.h>

std::atomic<int> REGISTERED{0};

extern "C" int __cxa_atexit(void (*handler)(void*), void* arg, void* dso) {
    using Register = int (*)(void (*)(void*), void*, void*);
    static const auto next = reinterpret_cast<Register>(::dlsym(RTLD_NEXT, "__cxa_atexit"));
    ++REGISTERED;
    return next(handler, arg, dso);
}
