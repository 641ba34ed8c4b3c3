/*
 * Fills the core's one table of module hooks with functions that forward to the Faust host, the
 * native host and the built-in registry. The functions capture nothing and look up their host at
 * each call, so installing them starts no scan or compile. The core calls through the table and
 * needs no header of those hosts; where its types differ from theirs, the function converts.
 */
#include "module_hosts.hpp"

#include "kelplugin/folders.hpp"
#include "kelplugin/modules.hpp"

#include "built_in/registry.hpp"
#include "faust_host/scanner.hpp"
#include "native_host/scan.hpp"

#include <mutex>

namespace kelplugin::vst3 {

void install_module_hosts() {
    // The plug-in core reaches the Faust scripts, the native module host and the
    // built-in native modules only through its hooks.
    static std::once_flag hooks;
    std::call_once(hooks, [] {
        kelplugin::ModuleHosts& hosts = kelplugin::module_hosts();
        hosts.faust_refresh = [](const std::filesystem::path& modules) {
            // Scripts whose compile was stopped are remembered in the data
            // folder, so that no later start compiles them again.
            std::optional<std::filesystem::path> stopped;
            if (auto data = kelplugin::settings::data_dir())
                stopped = *data / "faust_stopped.json";
            // Set before the refresh, so that the scan it starts already works with this file.
            // Without a data folder an empty optional is handed on.
            faust_host::host().keep_stopped_in(std::move(stopped));
            faust_host::refresh(modules);
        };
        hosts.faust_wait = [](const std::filesystem::path& script) {
            faust_host::host().wait_for_compile_of(script);
        };
        hosts.faust_want = [](const std::set<std::string>& kinds) {
            faust_host::host().want(kinds);
        };
        // The stop token is passed on to the wait, so the caller can ask for its end.
        hosts.faust_wait_kinds = [](const std::set<std::string>& kinds, std::stop_token stop) {
            faust_host::host().wait_for_kinds(kinds, std::move(stop));
        };
        hosts.faust_busy = [] { return faust_host::host().compiling(); };
        hosts.faust_end = [] { faust_host::end(); };
        hosts.faust_hashes = [] { return faust_host::script_hashes(); };
        hosts.faust_sources = [] { return faust_host::sources(); };
        hosts.register_built_in = [] { return built_in::register_all(); };
        // Carries over just the label and kind of each note; its status is left out here.
        hosts.native_notes = [] {
            std::vector<kelplugin::NativeNote> out;
            for (const native_host::Note& n : native_host::notes())
                out.push_back({n.label, n.kind});
            return out;
        };
        hosts.native_refresh =
            [](const std::filesystem::path& folder, std::span<const ruvazidiv::TrustedKey> keys,
               bool developer, const std::vector<std::pair<std::string, std::uint64_t>>& hashes) {
                native_host::refresh_with(folder, keys, developer, hashes);
            };
    });
}

} // namespace kelplugin::vst3
