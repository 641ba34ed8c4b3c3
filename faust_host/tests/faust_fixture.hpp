#pragma once

// The machine's libfaust, opened once for all tests of the program.

#include "faust_host/libfaust.hpp"

#include <gtest/gtest.h>

namespace faust_host::testing {

inline const std::shared_ptr<libfaust::Faust>& real_faust() {
    static const std::shared_ptr<libfaust::Faust> faust = [] {
        auto loaded = libfaust::Faust::load();
        return loaded ? loaded.value() : nullptr;
    }();
    return faust;
}

} // namespace faust_host::testing
