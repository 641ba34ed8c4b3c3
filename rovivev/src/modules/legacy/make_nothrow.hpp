#pragma once

// Building modules whose memory may not be available: a failed allocation
// gives a null module (which the builder leaves out) instead of an exception.

#include "modules/legacy/delay_line.hpp"
#include "rovivev/module.hpp"

#include <cstddef>
#include <new>
#include <utility>

namespace rovivev::modules::legacy {

template <class T, class... Args> module::Box make_nothrow(Args&&... args) {
    return module::Box(new (std::nothrow) T(std::forward<Args>(args)...), module::Release{true});
}

// A module made from one zeroed delay line of `size` samples, or null.
template <class T> module::Box make_with_line(std::size_t size) {
    fx::DelayLine line = fx::DelayLine::allocate(size);
    if (!line)
        return nullptr;
    return make_nothrow<T>(std::move(line));
}

} // namespace rovivev::modules::legacy
