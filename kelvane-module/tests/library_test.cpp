/*
 * Loads the example module as a shared library, the way a host would, and calls it only through
 * its exported C functions. The exported names are checked first, then one instance is created,
 * set, ticked, asked for its panel and lights, and destroyed. Spec and panel texts are compared
 * with those that the same module type gives inside the test program.
 */
#include "example_module.hpp"

#include "kelvane_module.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <array>
#include <string>

// Defined in a C source file, so the size is the one a C compiler sees.
extern "C" size_t kelvane_c_table_size(void);

namespace {

TEST(CHeader, CompilesAsCWithTwentySlots) {
    // Twenty pointers and nothing else: a slot added or removed changes this size.
    EXPECT_EQ(kelvane_c_table_size(), 20 * sizeof(void*));
}

// A name the library lacks gives null, which must not be called.
template <class F> F symbol(void* library, const char* name) {
    return reinterpret_cast<F>(dlsym(library, name));
}

TEST(ModuleLibrary, ExportsTheEntryPointsOfItsModule) {
    // RTLD_NOW resolves every function the library needs at once, so a missing one fails here and
    // not at its first call. RTLD_LOCAL keeps its names from serving other libraries.
    void* library = dlopen(KELVANE_EXAMPLE_MODULE, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(library, nullptr) << dlerror();
    for (const char* name :
         {"kelvane_module_abi",       "kelvane_module_spec",        "kelvane_module_new",
          "kelvane_module_free",      "kelvane_module_set_param",   "kelvane_module_reset",
          "kelvane_module_tick",      "kelvane_module_connected",   "kelvane_module_midi",
          "kelvane_module_get_param", "kelvane_module_get_state",   "kelvane_module_set_state",
          "kelvane_module_menu",      "kelvane_module_menu_choose", "kelvane_module_panel",
          "kelvane_module_art",       "kelvane_module_lights",      "kelvane_module_draw",
          "kelvane_module_pointer",   "kelvane_module_screen_knobs"})
        EXPECT_NE(dlsym(library, name), nullptr) << name;
    // Entry points the example does not offer must be absent, so that a lookup gives null.
    for (const char* name : {"kelvane_module_picture", "kelvane_module_key", "kelvane_module_live"})
        EXPECT_EQ(dlsym(library, name), nullptr) << name;

    EXPECT_EQ(symbol<kelvane_module_abi_fn>(library, "kelvane_module_abi")(), 1u);
    const char* spec = symbol<kelvane_module_spec_fn>(library, "kelvane_module_spec")();
    ASSERT_NE(spec, nullptr);
    // Compared as strings, because the two texts lie at different addresses.
    EXPECT_EQ(std::string(spec), example::Gain::spec().to_json());

    auto create = symbol<kelvane_module_new_fn>(library, "kelvane_module_new");
    auto set_param = symbol<kelvane_module_set_param_fn>(library, "kelvane_module_set_param");
    auto get_param = symbol<kelvane_module_get_param_fn>(library, "kelvane_module_get_param");
    auto tick = symbol<kelvane_module_tick_fn>(library, "kelvane_module_tick");
    auto destroy = symbol<kelvane_module_free_fn>(library, "kelvane_module_free");
    void* instance = create(48000);
    ASSERT_NE(instance, nullptr);
    EXPECT_EQ(get_param(instance, 1), 0);
    set_param(instance, 0, 0.5f);
    // 2 × 0.5 gives the 1 expected below.
    std::array<float, 1> in{2}, out{};
    tick(instance, in.data(), out.data());
    EXPECT_EQ(out[0], 1);
    EXPECT_EQ(get_param(instance, 0), 0.5f);

    // Its own panel and its two lights; no screen to draw.
    const char* panel = symbol<kelvane_module_panel_fn>(library, "kelvane_module_panel")(instance);
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(std::string(panel), example::Gain::panel()->to_json());
    auto lights = symbol<kelvane_module_lights_fn>(library, "kelvane_module_lights");
    // With no buffer the call only reports the count, which tells a caller how much room to
    // provide.
    EXPECT_EQ(lights(instance, nullptr, 0), 2u);
    std::array<float, 2> lit{};
    EXPECT_EQ(lights(instance, lit.data(), 2), 2u);
    EXPECT_GT(lit[0], 0.5f) << "a signal of 1 V";
    EXPECT_EQ(lit[1], 0.0f);
    // Starts at 7 to show that the call writes 0 even when it returns null.
    std::uint32_t words = 7;
    EXPECT_EQ(symbol<kelvane_module_draw_fn>(library, "kelvane_module_draw")(instance, &words),
              nullptr);
    EXPECT_EQ(words, 0u);
    EXPECT_EQ(
        symbol<kelvane_module_screen_knobs_fn>(library, "kelvane_module_screen_knobs")(instance),
        0u);
    destroy(instance);
    // A module library is never closed by the host; the test does the same.
}

} // namespace
