#pragma once

// Building modules whose memory may not be available: a failed allocation
// gives a null module (which the builder leaves out) instead of an exception.

#include "rovivev/module.hpp"

#include <new>
#include <utility>

namespace rovivev::modules::legacy {

template <class T, class... Args> module::Box make_nothrow(Args&&... args) {
    return module::Box(new (std::nothrow) T(std::forward<Args>(args)...), module::Release{true});
}

} // namespace rovivev::modules::legacy
