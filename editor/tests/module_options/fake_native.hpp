#pragma once

// A native module kind for the option-menu and screen tests, as a hand-filled
// C function table. Each instance keeps two knobs, a mode and a level; its
// menu is built from them:
//   [Fast (id 20, checked in fast mode), separator, Level slider (id 10),
//    Nothing (id 30)]
// Picking Fast sets the mode and knob 1 to 1; the slider sets knob 0 and the
// level; Nothing changes nothing. The state text is "mode=<m> level=<l>".
// Screens: presses and keys are used unless `refuse` is set; a press with
// button 7 moves knob 0 to 0.75; a gate can hold a pointer call until the
// test opens it.

#include "kelvane_module.h"
#include "native_host/native.hpp"
#include "native_host/views.hpp"

#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace fake_native {

// Holds pointer calls until opened.
struct Gate {
    std::mutex lock;
    std::condition_variable wake;
    bool open = false;
    bool entered = false;

    void pass() {
        std::unique_lock guard(lock);
        entered = true;
        wake.notify_all();
        wake.wait(guard, [&] { return open; });
    }
    void release() {
        std::lock_guard guard(lock);
        open = true;
        wake.notify_all();
    }
    void wait_entered() {
        std::unique_lock guard(lock);
        wake.wait(guard, [&] { return entered; });
    }
};

struct Instance {
    float knobs[2] = {0.25f, 0.0f};
    bool fast = false;
    std::string level = "0";
    std::string text; // the last text handed out
    bool refuse = false;
    bool turns = false;
    Gate* gate = nullptr;
    // Every pointer and key call: (kind, first, second); keys have kind 100 + C kind.
    std::vector<std::uint32_t> calls_kind, calls_first, calls_second;
    std::vector<std::pair<std::uint32_t, float>> chosen;
    std::atomic<int> state_sets{0};
};

inline std::string state_of(const Instance& i) {
    return std::string("mode=") + (i.fast ? "fast" : "slow") + " level=" + i.level;
}

struct Kind {
    static inline const char* spec_text =
        R"({"module": "native/OptTest/Fake", "params": [
            {"name": "Level", "min": 0, "max": 1, "default": 0.25},
            {"name": "Fast", "min": 0, "max": 1, "default": 0}]})";

    static std::uint32_t abi() { return KELVANE_MODULE_ABI_VERSION; }
    static const char* spec() { return spec_text; }
    static void* make(float) { return new Instance; }
    static void drop(void* p) { delete static_cast<Instance*>(p); }
    static void set_param(void* p, std::uint32_t i, float v) {
        if (i < 2)
            static_cast<Instance*>(p)->knobs[i] = v;
    }
    static float get_param(void* p, std::uint32_t i) {
        return i < 2 ? static_cast<Instance*>(p)->knobs[i] : 0.0f;
    }
    static void reset(void*) {}
    static void tick(void*, const float*, float*) {}
    static const char* get_state(void* p) {
        auto* i = static_cast<Instance*>(p);
        i->text = state_of(*i);
        return i->text.c_str();
    }
    static void set_state(void* p, const char* text) {
        auto* i = static_cast<Instance*>(p);
        ++i->state_sets;
        const std::string t(text);
        i->fast = t.find("mode=fast") != std::string::npos;
        if (auto at = t.find("level="); at != std::string::npos)
            i->level = t.substr(at + 6);
    }
    static const char* menu(void* p) {
        auto* i = static_cast<Instance*>(p);
        i->text = std::string(R"([{"kind": "item", "text": "Fast", "id": 20, "checked": )") +
                  (i->fast ? "true" : "false") +
                  R"(}, {"kind": "separator"}, {"kind": "slider", "text": "Level", "id": 10,
                  "value": )" +
                  std::to_string(i->knobs[0]) +
                  R"(}, {"kind": "item", "text": "Nothing", "id": 30}, {"kind": "separator"}])";
        return i->text.c_str();
    }
    static void menu_choose(void* p, std::uint32_t id, float value) {
        auto* i = static_cast<Instance*>(p);
        i->chosen.emplace_back(id, value);
        if (id == 20) {
            i->fast = true;
            i->knobs[1] = 1.0f;
        } else if (id == 10) {
            i->knobs[0] = value;
            char buffer[32];
            std::snprintf(buffer, sizeof buffer, "%.2f", value);
            i->level = buffer;
        }
    }
    static std::uint32_t pointer(void* p, std::uint32_t kind, std::uint32_t first,
                                 std::uint32_t second, float, float, float, float) {
        auto* i = static_cast<Instance*>(p);
        i->calls_kind.push_back(kind);
        i->calls_first.push_back(first);
        i->calls_second.push_back(second);
        if (i->gate != nullptr)
            i->gate->pass();
        if (kind == KELVANE_POINTER_DOWN && first == 7)
            i->knobs[0] = 0.75f;
        return i->refuse ? 0 : 1;
    }
    static std::uint32_t key(void* p, std::uint32_t kind, std::uint32_t code, std::uint32_t mods) {
        auto* i = static_cast<Instance*>(p);
        i->calls_kind.push_back(100 + kind);
        i->calls_first.push_back(code);
        i->calls_second.push_back(mods);
        return i->refuse ? 0 : 1;
    }
    static std::uint32_t screen_knobs(void* p) { return static_cast<Instance*>(p)->turns ? 1 : 0; }

    static kelvane_built_in_table table() {
        kelvane_built_in_table t{};
        t.abi = abi;
        t.spec = spec;
        t.new_instance = make;
        t.free_instance = drop;
        t.set_param = set_param;
        t.reset = reset;
        t.tick = tick;
        t.get_param = get_param;
        t.get_state = get_state;
        t.set_state = set_state;
        t.menu = menu;
        t.menu_choose = menu_choose;
        t.pointer = pointer;
        t.screen_knobs = screen_knobs;
        return t;
    }

    // The entry points as a library; built-in tables carry no key entry point
    // and are never live, so engine instances are made from this.
    static std::shared_ptr<const native_host::Library> library(bool live) {
        native_host::Library l = native_host::Library::of_table(table());
        l.key = key;
        l.live = live;
        return std::make_shared<const native_host::Library>(l);
    }
};

// Engine instances of the kind standing in the view table, as the engine's
// voices would. Dropping one marks it gone under its slot lock, then frees it.
struct Engine {
    std::vector<std::uint64_t> views;
    std::vector<Instance*> instances;

    Engine(std::size_t voices, bool live) {
        auto lib = Kind::library(live);
        for (std::size_t v = 0; v < voices; ++v) {
            auto slot = std::make_shared<native_host::Slot>();
            slot->library = lib;
            slot->instance = Kind::make(48000.0f);
            slot->param_count = 2;
            const std::uint64_t view = native_host::NEXT_VIEW.fetch_add(1);
            native_host::VIEWS.insert(view, slot);
            views.push_back(view);
            instances.push_back(static_cast<Instance*>(slot->instance));
        }
    }
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;
    ~Engine() {
        for (std::size_t v = 0; v < views.size(); ++v)
            drop(v);
    }

    void drop(std::size_t voice) {
        std::shared_ptr<native_host::Slot> slot = native_host::VIEWS.remove(views[voice]);
        if (!slot)
            return;
        {
            std::lock_guard guard(slot->lock);
            slot->gone = true;
        }
        Kind::drop(slot->instance);
        instances[voice] = nullptr;
    }
    // Runs f on the voice's instance under its slot lock (the worker may be
    // using it).
    template <class F> void with(std::size_t voice, F&& f) {
        std::shared_ptr<native_host::Slot> slot = native_host::VIEWS.find(views[voice]);
        std::lock_guard guard(slot->lock);
        f(*static_cast<Instance*>(slot->instance));
    }
};

// The kind registered for faces, while it lives.
struct Registered {
    std::string kind;
    Registered() {
        auto added = native_host::add_built_in(Kind::table());
        if (!added)
            throw std::runtime_error(added.error());
        kind = *added;
    }
    ~Registered() { rovivev::external::remove(kind); }
};

} // namespace fake_native
