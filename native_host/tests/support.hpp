/*
 * Opens a fixture library by name and reaches into it through symbols it exports for tests. A test
 * sets switches through config() to choose what the library answers, then reads back its counters
 * and the last input it was given. Switches and counters live in the library, not in Fixture, so
 * the instances made from it share them. The file helpers read and write whole files as plain
 * bytes.
 */
#pragma once

// Shared pieces of the native host's tests: the fixture libraries, their
// run-time switches, and a temporary folder standing in for the system's.

#include "native_host/load.hpp"
#include "native_host/native.hpp"

#include <dlfcn.h>

#include <atomic>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

namespace native_test {

namespace fs = std::filesystem;

inline fs::path fixture_path(const std::string& name) {
    return fs::path(NATIVE_FIXTURES) / (name + ".so");
}

// A file that can't be opened gives an empty vector, not an error.
inline std::vector<std::uint8_t> file_bytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void write_file(const fs::path& path, const std::string& bytes) {
    fs::create_directories(path.parent_path());
    // The stream is a temporary and closes at the end of the statement, so the bytes are written
    // out before a caller scans the folder.
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

inline void write_file(const fs::path& path, const std::vector<std::uint8_t>& bytes) {
    write_file(path, std::string(bytes.begin(), bytes.end()));
}

// The fixture's run-time switches (see fixture_module.c).
struct Config {
    // config() lays this struct over the library's own variable, so the order and types of the
    // fields must match it exactly.
    std::uint32_t lights;
    std::uint32_t draw_count;
    std::uint32_t art_size;
    std::uint32_t pictures;
    std::uint32_t empty_picture;
    const char* menu;
    const char* panel;
    int null_new;
};

// An opened fixture library and its test-only symbols.
struct Fixture {
    std::shared_ptr<const native_host::Library> library;

    explicit Fixture(const std::string& name = "fixture") {
        auto opened = native_host::open(file_bytes(fixture_path(name)), name);
        if (!opened)
            throw std::runtime_error(opened.error());
        library = *opened;
        // Undoes what an earlier test may have set if the library is still loaded. The library
        // must export fixture_config, as the pointer isn't checked.
        config() = defaults();
    }

    // Neither the type nor the presence of the symbol is checked: an unknown name gives null.
    template <class T> T* symbol(const char* name) const {
        return reinterpret_cast<T*>(::dlsym(library->handle, name));
    }
    Config& config() const { return *symbol<Config>("fixture_config"); }
    long calls_after_free() const {
        return symbol<std::atomic<long>>("fixture_calls_after_free")->load();
    }
    long news() const { return symbol<std::atomic<long>>("fixture_news")->load(); }
    long frees() const { return symbol<std::atomic<long>>("fixture_frees")->load(); }
    const float* last_inputs(void* instance) const {
        return reinterpret_cast<const float* (*)(void*)>(
            ::dlsym(library->handle, "fixture_last_inputs"))(instance);
    }
    std::vector<std::uint8_t> connected(void* instance) const {
        std::uint32_t count = 0;
        auto f = reinterpret_cast<const std::uint8_t* (*)(void*, std::uint32_t*)>(
            ::dlsym(library->handle, "fixture_connected"));
        const std::uint8_t* flags = f(instance, &count);
        // Copied, so the result doesn't depend on the library's buffer.
        return {flags, flags + count};
    }
    std::uint32_t midi_messages(void* instance) const {
        return reinterpret_cast<std::uint32_t (*)(void*)>(
            ::dlsym(library->handle, "fixture_midi_messages"))(instance);
    }
    std::uint32_t last_event(void* instance, int i) const {
        return reinterpret_cast<std::uint32_t (*)(void*, int)>(
            ::dlsym(library->handle, "fixture_last_event"))(instance, i);
    }
    float last_real(void* instance, int i) const {
        // The event's real numbers follow three integer words, so real 2 is word 5.
        const std::uint32_t bits = last_event(instance, 3 + i);
        float v;
        // Takes the word's bits as a float: 0x3f800000 becomes 1.0.
        std::memcpy(&v, &bits, 4);
        return v;
    }

    // ~0u is an index no picture reaches, so none is empty.
    static Config defaults() { return {2, 4, 8, 3, ~0u, nullptr, nullptr, 0}; }
};

} // namespace native_test
