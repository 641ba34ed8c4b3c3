#pragma once

// Compiled module kinds for the editor's tests, registered through the native
// host's built-in path from hand-filled function tables: no library needed.

#include "native_host/native.hpp"

#include <kel_testing/wait.hpp>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace native_kinds {

// Hand-filled built-in kinds: each counts the calls of its panel entry point.
template <int N> struct Kind {
    static inline std::atomic<int> panel_calls{0};
    static inline const char* spec_text = nullptr;
    static inline const char* panel_text = nullptr;
    static inline std::string_view art_bytes;
    static inline int instance = 0;
    static inline std::string spec_held;

    static std::uint32_t abi() { return KELVANE_MODULE_ABI_VERSION; }
    static const char* spec() { return spec_text; }
    static void* make(float) { return &instance; }
    static void drop(void*) {}
    static void set_param(void*, std::uint32_t, float) {}
    static void reset(void*) {}
    static void tick(void*, const float*, float*) {}
    static const char* panel(void*) {
        ++panel_calls;
        return panel_text;
    }
    static const std::uint8_t* art(std::uint32_t* length) {
        *length = static_cast<std::uint32_t>(art_bytes.size());
        return art_bytes.empty() ? nullptr
                                 : reinterpret_cast<const std::uint8_t*>(art_bytes.data());
    }

    static kelvane_built_in_table table() {
        kelvane_built_in_table t{};
        t.abi = abi;
        t.spec = spec;
        t.new_instance = make;
        t.free_instance = drop;
        t.set_param = set_param;
        t.reset = reset;
        t.tick = tick;
        t.panel = panel;
        t.art = art;
        return t;
    }
    // The table of a kind of that name without parameters, with a panel of
    // 120 × 80 and that art.
    static kelvane_built_in_table small(std::string_view name, std::string_view art = {}) {
        spec_held = R"({"module": ")" + std::string(name) + R"(", "params": []})";
        spec_text = spec_held.c_str();
        panel_text = R"({"width": 120, "height": 80})";
        art_bytes = art;
        return table();
    }
};

// An art entry point that waits until the test lets it go: a kind's art that
// takes as long as the test wants. `hold` starts holding and gives what lets
// go again however the test ends, so that no thread waits for good.
struct HeldArt {
    static inline std::mutex lock;
    static inline std::condition_variable changed;
    static inline bool held = false;
    static inline bool asked = false;
    static inline std::string_view art_bytes;

    static const std::uint8_t* art(std::uint32_t* length) {
        std::unique_lock hold(lock);
        asked = true;
        changed.notify_all();
        changed.wait(hold, [] { return !held; });
        *length = static_cast<std::uint32_t>(art_bytes.size());
        return reinterpret_cast<const std::uint8_t*>(art_bytes.data());
    }
    static void set_held(bool h) {
        std::lock_guard hold(lock);
        held = h;
        asked = false;
        changed.notify_all();
    }
    // Whether the art was asked for within the deadline.
    static bool wait_asked() {
        std::unique_lock hold(lock);
        return changed.wait_for(hold, kel_testing::wait_deadline, [] { return asked; });
    }

    // The table with its art held.
    static kelvane_built_in_table held_in(kelvane_built_in_table table) {
        table.art = HeldArt::art;
        return table;
    }

    struct Release {
        ~Release() { set_held(false); }
    };
    [[nodiscard]] static Release hold(std::string_view bytes) {
        art_bytes = bytes;
        set_held(true);
        return {};
    }
};

struct Registered {
    std::vector<std::string> kinds;
    void add(const kelvane_built_in_table& table) {
        auto added = native_host::add_built_in(table);
        if (!added)
            throw std::runtime_error(added.error());
        kinds.push_back(*added);
    }
    ~Registered() {
        for (const std::string& k : kinds)
            rovivev::external::remove(k);
    }
};

} // namespace native_kinds
