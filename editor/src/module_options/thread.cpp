/*
 * Runs a function on a detached, named thread and reports a failed start as false instead of an
 * exception.
 */
#include "thread.hpp"

#include <pthread.h>

#include <system_error>
#include <thread>

namespace kelplugin::editor::module_options {

bool start_detached(const char* name, std::function<void()> run) {
    try {
        // Only the pointer is captured, so name must outlive the call, as a literal does.
        std::thread([name, run = std::move(run)] {
            ::pthread_setname_np(::pthread_self(), name);
            run();
        }).detach();
        return true;
    } catch (const std::system_error&) {
        return false;
    }
}

} // namespace kelplugin::editor::module_options
