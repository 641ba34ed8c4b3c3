#pragma once

// The C entry points around a module class. Every module gets the same entry
// points, instance record and fault rules from Entries<M>:
//
// - no exception crosses the C interface: a failing spec gives "{}", a failing
//   construction a null instance, a failing tick, reset or set_param silences
//   the instance for good (`failed`; its screen keeps drawing), a failing free
//   is swallowed; other failures are dropped;
// - texts leave an instance only through give(), which keeps them until the
//   instance's next text;
// - tick, set_param and lights neither allocate nor lock;
// - a draw list stays the instance's until its next draw, and draws of one
//   instance run one at a time.
//
// A module library exports the entry points at global scope with
// KELVANE_MODULE_EXPORT(Class), or with KELVANE_SCREEN_MODULE_EXPORT(Class)
// when the class has its own panel, lights or screen (the plain macro refuses
// such a class, which would otherwise lose them without a word). A built-in
// module defines them in its own namespace with KELVANE_MODULE_ENTRY_POINTS(Class),
// which adds kelvane_built_in(), or with KELVANE_SCREEN_MODULE_ENTRY_POINTS(Class)
// when it has a panel and a screen.

#include "kelvane_module.h"
#include "kelvane_module/module.hpp"
#include "kelvane_module/spec.hpp"
#include "kelvane_module/text.hpp"

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

namespace kelvane_module::abi {

// Whether the class gives its own panel, lights or screen, which only the
// screen entry points (panel, art, lights, draw, pointer, screen_knobs) carry.
template <ModuleClass M> constexpr bool has_screen_entries() {
    bool own = false;
    if constexpr (requires {
                      { &M::panel } -> std::same_as<decltype(&Module::panel)>;
                  })
        own = &M::panel != &Module::panel;
    else
        own = true;
    own = own || !requires {
        { &M::lights } -> std::same_as<decltype(&Module::lights)>;
    };
    own = own || !requires {
        { &M::screen } -> std::same_as<decltype(&Module::screen)>;
    };
    return own;
}

// The ABI version; the one body behind every built-in's abi slot.
std::uint32_t kelvane_module_abi() noexcept;

// Hands a text out of an instance: none gives null and keeps `kept_text`;
// a text loses its NUL bytes, replaces (and frees) `kept_text`, and its
// address is returned.
const char* give(std::string& kept_text, std::optional<std::string> text);

// The spec JSON of `make()` without NUL bytes, or "{}" when building it throws.
std::string spec_text(Spec (*make)()) noexcept;

template <ModuleClass M> struct Inner {
    // The last value set for each knob. Both the audio thread and the editor
    // touch them, so each is a relaxed atomic.
    std::vector<std::atomic<float>> params;
    std::uint32_t input_count;
    std::uint32_t output_count;
    // Set for good once tick has failed.
    std::atomic<bool> failed{false};
    std::string kept_text;
    M module;

    Inner(const Spec& spec, float sample_rate)
        : params(defaults(spec)), input_count(static_cast<std::uint32_t>(spec.inputs.size())),
          output_count(static_cast<std::uint32_t>(spec.outputs.size())), module(sample_rate) {}

private:
    static std::vector<std::atomic<float>> defaults(const Spec& spec) {
        std::vector<std::atomic<float>> v(spec.params.size());
        for (std::size_t i = 0; i < v.size(); ++i)
            v[i].store(spec.params[i].default_value, std::memory_order_relaxed);
        return v;
    }
};

template <ModuleClass M> struct Instance {
    std::shared_ptr<panel::Screen> screen;
    // Held for a whole draw, so that one draw never replaces the list while
    // another is still drawing or copying.
    std::mutex drawn_lock;
    std::vector<float> drawn; // the last non-empty draw list handed out
    Inner<M> inner;
    // The screen reports the knob values (get_param asks it).
    bool screen_knobs = false;
    // What the module fills in `lights`: made with the instance, so the audio
    // thread never allocates for it.
    std::array<float, KELVANE_MODULE_MAX_LIGHTS> light_row{};

    Instance(const Spec& spec, float sample_rate) : inner(spec, sample_rate) {}
};

template <ModuleClass M> struct Entries {
    static Instance<M>* of(void* p) { return static_cast<Instance<M>*>(p); }

    static void silence(const Inner<M>& inner, float* outputs) {
        for (std::uint32_t i = 0; i < inner.output_count; ++i)
            outputs[i] = 0.0f;
    }

    // Runs f(inner) on a working instance: a null or failed instance, or a
    // throw, gives the neutral result (nothing, null).
    template <class F>
    static auto working(void* p, F&& f) noexcept -> decltype(f(std::declval<Inner<M>&>())) {
        using Result = decltype(f(std::declval<Inner<M>&>()));
        if (p == nullptr)
            return Result();
        Inner<M>& inner = of(p)->inner;
        if (inner.failed.load(std::memory_order_relaxed))
            return Result();
        try {
            return f(inner);
        } catch (...) {
            return Result();
        }
    }

    // Like working(), but a throw silences the instance for good.
    template <class F> static void failing_for_good(void* p, F&& f) noexcept {
        if (p == nullptr)
            return;
        Inner<M>& inner = of(p)->inner;
        if (inner.failed.load(std::memory_order_relaxed))
            return;
        try {
            f(inner);
        } catch (...) {
            inner.failed.store(true, std::memory_order_relaxed);
        }
    }

    // Built on the first call, once even when threads race, and kept for the
    // life of the process.
    static const char* spec() noexcept {
        static const std::string* const text = new std::string(spec_text(&M::spec));
        return text->c_str();
    }

    static void* create(float sample_rate) noexcept {
        try {
            const Spec spec = M::spec();
            auto self = std::make_unique<Instance<M>>(spec, sample_rate);
            self->screen = self->inner.module.screen();
            if (self->screen)
                for (std::size_t i = 0; i < spec.params.size() && !self->screen_knobs; ++i)
                    self->screen_knobs = self->screen->knob(i).has_value();
            return self.release();
        } catch (...) {
            return nullptr;
        }
    }

    static void destroy(void* p) noexcept {
        // The memory is released even when a destructor throws.
        try {
            delete of(p);
        } catch (...) {
        }
    }

    static void set_param(void* p, std::uint32_t index, float value) noexcept {
        if (p == nullptr)
            return;
        Inner<M>& inner = of(p)->inner;
        if (index < inner.params.size())
            inner.params[index].store(value, std::memory_order_relaxed);
        failing_for_good(p, [&](Inner<M>& in) { in.module.set_param(index, value); });
    }

    static void reset(void* p) noexcept {
        failing_for_good(p, [](Inner<M>& inner) { inner.module.reset(); });
    }

    static void tick(void* p, const float* inputs, float* outputs) noexcept {
        if (p == nullptr)
            return;
        Inner<M>& inner = of(p)->inner;
        if (inner.failed.load(std::memory_order_relaxed)) {
            silence(inner, outputs);
            return;
        }
        try {
            inner.module.tick(inner.input_count ? std::span<const float>(inputs, inner.input_count)
                                                : std::span<const float>(),
                              inner.output_count ? std::span<float>(outputs, inner.output_count)
                                                 : std::span<float>());
        } catch (...) {
            inner.failed.store(true, std::memory_order_relaxed);
            silence(inner, outputs);
        }
    }

    static void connected(void* p, const std::uint8_t* flags, std::uint32_t count) noexcept {
        working(p, [&](Inner<M>& inner) {
            // Inputs beyond `count` are not connected.
            std::unique_ptr<bool[]> list(new bool[inner.input_count]);
            for (std::uint32_t i = 0; i < inner.input_count; ++i)
                list[i] = i < count && flags[i] != 0;
            inner.module.connected(std::span<const bool>(list.get(), inner.input_count));
        });
    }

    static float get_param(void* p, std::uint32_t index) noexcept {
        if (p == nullptr)
            return 0.0f;
        Instance<M>& self = *of(p);
        if (self.screen_knobs && self.screen) {
            try {
                return self.screen->knob(index).value_or(std::numeric_limits<float>::quiet_NaN());
            } catch (...) {
                return std::numeric_limits<float>::quiet_NaN();
            }
        }
        const Inner<M>& inner = self.inner;
        return index < inner.params.size() ? inner.params[index].load(std::memory_order_relaxed)
                                           : 0.0f;
    }

    static const char* get_state(void* p) noexcept {
        return working(p,
                       [](Inner<M>& inner) { return give(inner.kept_text, inner.module.state()); });
    }

    static void set_state(void* p, const char* text) noexcept {
        if (text != nullptr)
            working(p, [&](Inner<M>& inner) { inner.module.set_state(from_c_text(text)); });
    }

    static const char* menu(void* p) noexcept {
        return working(p,
                       [](Inner<M>& inner) { return give(inner.kept_text, inner.module.menu()); });
    }

    static void menu_choose(void* p, std::uint32_t id, float value) noexcept {
        working(p, [&](Inner<M>& inner) { inner.module.menu_choose(id, value); });
    }

    static void midi(void* p, const std::uint8_t* bytes, std::size_t length) noexcept {
        if (bytes != nullptr)
            working(p, [&](Inner<M>& inner) {
                inner.module.midi(std::span<const std::uint8_t>(bytes, length));
            });
    }

    // The panel JSON, built and kept like the spec; null without a panel.
    static const char* panel(void* /*instance*/) noexcept {
        static const std::string* const text = new std::string([]() noexcept -> std::string {
            try {
                auto made = M::panel();
                return made ? without_nuls(made->to_json()) : std::string();
            } catch (...) {
                return {};
            }
        }());
        return text->empty() ? nullptr : text->c_str();
    }

    static const std::uint8_t* art(std::uint32_t* length) noexcept {
        if (length != nullptr)
            *length = 0;
        return nullptr;
    }

    // Called on the audio thread: fills the instance's own row, never the heap.
    static std::uint32_t lights(void* p, float* out, std::uint32_t capacity) noexcept {
        if (p == nullptr)
            return 0;
        Instance<M>& self = *of(p);
        return working(p, [&](Inner<M>& inner) -> std::uint32_t {
            const std::size_t room = std::min<std::size_t>(capacity, self.light_row.size());
            std::span<float> row(self.light_row.data(), room);
            std::fill(row.begin(), row.end(), 0.0f);
            const std::uint32_t count = inner.module.lights(row);
            if (out != nullptr)
                std::copy_n(row.begin(), std::min<std::size_t>(room, count), out);
            return count;
        });
    }

    // The screen's picture, kept until the next draw that gives one. An empty
    // picture or a throwing screen gives null and keeps the old list.
    static const float* draw(void* p, std::uint32_t* word_count) noexcept {
        if (word_count != nullptr)
            *word_count = 0;
        if (p == nullptr)
            return nullptr;
        Instance<M>& self = *of(p);
        if (!self.screen)
            return nullptr;
        try {
            std::lock_guard lock(self.drawn_lock);
            panel::Drawing drawing;
            self.screen->draw(drawing);
            if (drawing.empty())
                return nullptr;
            self.drawn = drawing.words();
            if (word_count != nullptr)
                *word_count = static_cast<std::uint32_t>(self.drawn.size());
            return self.drawn.data();
        } catch (...) {
            if (word_count != nullptr)
                *word_count = 0;
            return nullptr;
        }
    }

    // The C event as the screen reads it (kinds 1 to 6 become the tags in
    // order); presses, releases, double clicks and leaves keep the low 16 bits
    // of the integers, moves and wheels pass the bits of the two amounts.
    static std::uint32_t pointer(void* p, std::uint32_t kind, std::uint32_t a, std::uint32_t b,
                                 float x, float y, float z, float w) noexcept {
        if (p == nullptr || kind < 1 || kind > 6)
            return 0;
        Instance<M>& self = *of(p);
        if (!self.screen)
            return 0;
        panel::PointerEvent event;
        event.tag = static_cast<panel::PointerTag>(kind - 1);
        event.x = x;
        event.y = y;
        if (event.tag == panel::PointerTag::move || event.tag == panel::PointerTag::wheel) {
            event.p = std::bit_cast<std::uint32_t>(z);
            event.q = std::bit_cast<std::uint32_t>(w);
        } else {
            event.p = a & 0xFFFFu;
            event.q = b & 0xFFFFu;
        }
        try {
            return self.screen->pointer(event) ? 1u : 0u;
        } catch (...) {
            return 0;
        }
    }

    static std::uint32_t screen_knobs(void* p) noexcept {
        return p != nullptr && of(p)->screen_knobs ? 1u : 0u;
    }

    // All twenty slots, for a module with a panel and a screen.
    static kelvane_built_in_table& fill_with_screen(kelvane_built_in_table& table) noexcept {
        fill(table);
        table.panel = &panel;
        table.art = &art;
        table.lights = &lights;
        table.draw = &draw;
        table.pointer = &pointer;
        table.screen_knobs = &screen_knobs;
        return table;
    }

    // Slots abi to menu_choose; the six screen slots stay null.
    static kelvane_built_in_table& fill(kelvane_built_in_table& table) noexcept {
        table = kelvane_built_in_table{};
        table.abi = &abi::kelvane_module_abi;
        table.spec = &spec;
        table.new_instance = &create;
        table.free_instance = &destroy;
        table.set_param = &set_param;
        table.reset = &reset;
        table.tick = &tick;
        table.connected = &connected;
        table.midi = &midi;
        table.get_param = &get_param;
        table.get_state = &get_state;
        table.set_state = &set_state;
        table.menu = &menu;
        table.menu_choose = &menu_choose;
        return table;
    }
};

} // namespace kelvane_module::abi

// The entry points of a built-in module, in the namespace where it is used:
// kelvane_module_abi (the shared body), kelvane_module_spec ... and
// kelvane_built_in(table), which fills the table with them.
#define KELVANE_MODULE_ENTRY_POINTS(Class)                                                         \
    KELVANE_MODULE_COMMON_ENTRY_POINTS(Class)                                                      \
    inline kelvane_built_in_table& kelvane_built_in(kelvane_built_in_table& table) noexcept {      \
        return kelvane_entries::fill(table);                                                       \
    }

// The fourteen entry points every built-in has, abi to menu_choose.
#define KELVANE_MODULE_COMMON_ENTRY_POINTS(Class)                                                  \
    using ::kelvane_module::abi::kelvane_module_abi;                                               \
    using kelvane_entries = ::kelvane_module::abi::Entries<Class>;                                 \
    inline constexpr auto kelvane_module_spec = &kelvane_entries::spec;                            \
    inline constexpr auto kelvane_module_new = &kelvane_entries::create;                           \
    inline constexpr auto kelvane_module_free = &kelvane_entries::destroy;                         \
    inline constexpr auto kelvane_module_set_param = &kelvane_entries::set_param;                  \
    inline constexpr auto kelvane_module_reset = &kelvane_entries::reset;                          \
    inline constexpr auto kelvane_module_tick = &kelvane_entries::tick;                            \
    inline constexpr auto kelvane_module_connected = &kelvane_entries::connected;                  \
    inline constexpr auto kelvane_module_midi = &kelvane_entries::midi;                            \
    inline constexpr auto kelvane_module_get_param = &kelvane_entries::get_param;                  \
    inline constexpr auto kelvane_module_get_state = &kelvane_entries::get_state;                  \
    inline constexpr auto kelvane_module_set_state = &kelvane_entries::set_state;                  \
    inline constexpr auto kelvane_module_menu = &kelvane_entries::menu;                            \
    inline constexpr auto kelvane_module_menu_choose = &kelvane_entries::menu_choose;

// The twenty entry points of a built-in module with a panel and a screen.
#define KELVANE_SCREEN_MODULE_ENTRY_POINTS(Class)                                                  \
    KELVANE_MODULE_COMMON_ENTRY_POINTS(Class)                                                      \
    inline constexpr auto kelvane_module_panel = &kelvane_entries::panel;                          \
    inline constexpr auto kelvane_module_art = &kelvane_entries::art;                              \
    inline constexpr auto kelvane_module_lights = &kelvane_entries::lights;                        \
    inline constexpr auto kelvane_module_draw = &kelvane_entries::draw;                            \
    inline constexpr auto kelvane_module_pointer = &kelvane_entries::pointer;                      \
    inline constexpr auto kelvane_module_screen_knobs = &kelvane_entries::screen_knobs;            \
    inline kelvane_built_in_table& kelvane_built_in(kelvane_built_in_table& table) noexcept {      \
        return kelvane_entries::fill_with_screen(table);                                           \
    }

// The C symbols of a module library built from `Class` (use one of the two
// macros once, at global scope, in one source file of the library): the
// fourteen entry points abi to menu_choose ...
#define KELVANE_MODULE_EXPORT(Class)                                                               \
    static_assert(!::kelvane_module::abi::has_screen_entries<Class>(),                             \
                  "this module has its own panel, lights or screen: export it with "               \
                  "KELVANE_SCREEN_MODULE_EXPORT, or they never reach the host");                   \
    KELVANE_MODULE_COMMON_EXPORT(Class)

// ... or those and the six screen entry points, for a class with its own
// panel, lights or screen.
#define KELVANE_SCREEN_MODULE_EXPORT(Class)                                                        \
    KELVANE_MODULE_COMMON_EXPORT(Class)                                                            \
    extern "C" {                                                                                   \
    const char* kelvane_module_panel(void* instance) {                                             \
        return ::kelvane_module::abi::Entries<Class>::panel(instance);                             \
    }                                                                                              \
    const uint8_t* kelvane_module_art(uint32_t* length) {                                          \
        return ::kelvane_module::abi::Entries<Class>::art(length);                                 \
    }                                                                                              \
    uint32_t kelvane_module_lights(void* instance, float* values, uint32_t capacity) {             \
        return ::kelvane_module::abi::Entries<Class>::lights(instance, values, capacity);          \
    }                                                                                              \
    const float* kelvane_module_draw(void* instance, uint32_t* word_count) {                       \
        return ::kelvane_module::abi::Entries<Class>::draw(instance, word_count);                  \
    }                                                                                              \
    uint32_t kelvane_module_pointer(void* instance, uint32_t kind, uint32_t first,                 \
                                    uint32_t second, float a, float b, float c, float d) {         \
        return ::kelvane_module::abi::Entries<Class>::pointer(instance, kind, first, second, a, b, \
                                                              c, d);                               \
    }                                                                                              \
    uint32_t kelvane_module_screen_knobs(void* instance) {                                         \
        return ::kelvane_module::abi::Entries<Class>::screen_knobs(instance);                      \
    }                                                                                              \
    }

// The fourteen entry points every module library has, abi to menu_choose.
#define KELVANE_MODULE_COMMON_EXPORT(Class)                                                        \
    extern "C" {                                                                                   \
    uint32_t kelvane_module_abi(void) {                                                            \
        return ::kelvane_module::abi::kelvane_module_abi();                                        \
    }                                                                                              \
    const char* kelvane_module_spec(void) {                                                        \
        return ::kelvane_module::abi::Entries<Class>::spec();                                      \
    }                                                                                              \
    void* kelvane_module_new(float sample_rate) {                                                  \
        return ::kelvane_module::abi::Entries<Class>::create(sample_rate);                         \
    }                                                                                              \
    void kelvane_module_free(void* instance) {                                                     \
        ::kelvane_module::abi::Entries<Class>::destroy(instance);                                  \
    }                                                                                              \
    void kelvane_module_set_param(void* instance, uint32_t index, float value) {                   \
        ::kelvane_module::abi::Entries<Class>::set_param(instance, index, value);                  \
    }                                                                                              \
    void kelvane_module_reset(void* instance) {                                                    \
        ::kelvane_module::abi::Entries<Class>::reset(instance);                                    \
    }                                                                                              \
    void kelvane_module_tick(void* instance, const float* inputs, float* outputs) {                \
        ::kelvane_module::abi::Entries<Class>::tick(instance, inputs, outputs);                    \
    }                                                                                              \
    void kelvane_module_connected(void* instance, const uint8_t* flags, uint32_t count) {          \
        ::kelvane_module::abi::Entries<Class>::connected(instance, flags, count);                  \
    }                                                                                              \
    void kelvane_module_midi(void* instance, const uint8_t* bytes, size_t length) {                \
        ::kelvane_module::abi::Entries<Class>::midi(instance, bytes, length);                      \
    }                                                                                              \
    float kelvane_module_get_param(void* instance, uint32_t index) {                               \
        return ::kelvane_module::abi::Entries<Class>::get_param(instance, index);                  \
    }                                                                                              \
    const char* kelvane_module_get_state(void* instance) {                                         \
        return ::kelvane_module::abi::Entries<Class>::get_state(instance);                         \
    }                                                                                              \
    void kelvane_module_set_state(void* instance, const char* text) {                              \
        ::kelvane_module::abi::Entries<Class>::set_state(instance, text);                          \
    }                                                                                              \
    const char* kelvane_module_menu(void* instance) {                                              \
        return ::kelvane_module::abi::Entries<Class>::menu(instance);                              \
    }                                                                                              \
    void kelvane_module_menu_choose(void* instance, uint32_t id, float value) {                    \
        ::kelvane_module::abi::Entries<Class>::menu_choose(instance, id, value);                   \
    }                                                                                              \
    }
