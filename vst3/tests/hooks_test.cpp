// The products install their hooks through install_hooks alone: every hook of
// the plug-in core is set there, so no part of the core is left doing nothing
// in one product while it works in another.
#include "hooks.hpp"

#include "kelplugin/modules.hpp"

#include <gtest/gtest.h>

#include <utility>

namespace {

TEST(Hooks, InstallHooksSetsEveryHookOfTheCore) {
    kelplugin::vst3::install_hooks();
    const kelplugin::ModuleHosts& hosts = kelplugin::module_hosts();
    // One name per hook: a hook added to ModuleHosts stops this from
    // compiling until it is named here too.
    const auto& [register_built_in, faust_refresh, faust_wait, faust_want, faust_wait_kinds,
                 faust_busy, faust_end, faust_hashes, native_refresh, native_notes, faust_sources,
                 finish_installs] = hosts;
    const std::pair<const char*, bool> hooks[] = {
        {"register_built_in", bool(register_built_in)},
        {"faust_refresh", bool(faust_refresh)},
        {"faust_wait", bool(faust_wait)},
        {"faust_want", bool(faust_want)},
        {"faust_wait_kinds", bool(faust_wait_kinds)},
        {"faust_busy", bool(faust_busy)},
        {"faust_end", bool(faust_end)},
        {"faust_hashes", bool(faust_hashes)},
        {"native_refresh", bool(native_refresh)},
        {"native_notes", bool(native_notes)},
        {"faust_sources", bool(faust_sources)},
        {"finish_installs", bool(finish_installs)},
    };
    for (const auto& [name, set] : hooks)
        EXPECT_TRUE(set) << name << " is never installed";
}

} // namespace
