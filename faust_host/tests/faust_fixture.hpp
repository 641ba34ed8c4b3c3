#pragma once

// The machine's libfaust, opened once for all tests of the program. When
// FAUST is set the tests play the installation it names, or none (and skip):
// never another one in its place.

#include "faust_host/libfaust.hpp"

#include <gtest/gtest.h>

#include <filesystem>

namespace faust_host::testing {

inline const std::shared_ptr<libfaust::Faust>& real_faust() {
    static const std::shared_ptr<libfaust::Faust> faust = [] {
        libfaust::Environment env = libfaust::Environment::real();
        if (const auto named = env.var("FAUST")) {
            env.var = [named](const char* name) {
                return std::string_view(name) == "FAUST" ? named : std::nullopt;
            };
            env.roots.clear();
        }
        auto loaded = libfaust::Faust::load(env);
        return loaded ? loaded.value() : nullptr;
    }();
    return faust;
}

// The examples that come with Faust: the installation's own, else
// Debian's, read through the installation's own libraries.
inline std::filesystem::path faust_examples() {
    const std::filesystem::path own = real_faust()->include() / "examples";
    std::error_code ec;
    return std::filesystem::is_directory(own, ec) ? own : "/usr/share/faust/examples";
}

} // namespace faust_host::testing
