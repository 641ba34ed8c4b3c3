#pragma once

// The plug-in core's hooks to the Faust scanner, led to a scanner of a test's
// own; `kelplugin::module_hosts() = {}` undoes it.

#include "faust_host/scanner.hpp"

#include "kelplugin/modules.hpp"

#include <filesystem>
#include <set>
#include <string>

namespace faust_host::testing {

inline void hook_up(Host& host) {
    kelplugin::ModuleHosts& hosts = kelplugin::module_hosts();
    hosts.faust_refresh = [&host](const std::filesystem::path& modules) { host.refresh(modules); };
    hosts.faust_hashes = [&host] { return host.script_hashes(); };
    hosts.faust_want = [&host](const std::set<std::string>& kinds) { host.want(kinds); };
    hosts.faust_busy = [&host] { return host.compiling(); };
}

} // namespace faust_host::testing
