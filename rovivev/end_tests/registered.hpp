#pragma once

#include <atomic>

// Every exit handler registered in this program, counted (registered.cpp):
// the end's own registrations come through there.
extern std::atomic<int> REGISTERED;
