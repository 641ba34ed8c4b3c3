#pragma once

// The stand-in for libfaust (stub/), opened once for all tests of the program
// from an installation of its own.

#include "temp_folder.hpp"

#include "faust_host/libfaust.hpp"

#include <dlfcn.h>

#include <atomic>
#include <string>

namespace faust_host::testing {

inline libfaust::Environment rooted_at(const std::filesystem::path& root) {
    libfaust::Environment env;
    env.var = [](const char*) { return std::nullopt; };
    env.roots = {root};
    return env;
}

struct Stub {
    TempFolder root;
    std::shared_ptr<libfaust::Faust> faust;
    void* handle = nullptr;

    Stub() {
        std::filesystem::create_directories(root.path() / "lib");
        std::filesystem::copy_file(FAUST_STUB, root.path() / "lib/libfaust.so.2");
        auto loaded = libfaust::Faust::load(rooted_at(root.path()));
        if (loaded)
            faust = loaded.value();
        handle = dlopen((root.path() / "lib/libfaust.so.2").c_str(), RTLD_NOW | RTLD_NOLOAD);
    }
    ~Stub() {
        if (handle)
            dlclose(handle);
    }
    template <class T> T& get(const char* name) { return *static_cast<T*>(dlsym(handle, name)); }
    std::atomic_int& counter(const char* name) { return get<std::atomic_int>(name); }
};

inline Stub& stub() {
    static Stub s;
    return s;
}

// A source that picks the stand-in's behaviour.
inline std::string in_mode(int mode) {
    return "process = _; // stub mode " + std::to_string(mode) + "\n";
}

} // namespace faust_host::testing
