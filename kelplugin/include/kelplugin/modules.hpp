#pragma once

// Setting up the module folders and rescanning installed modules. The native
// module host, the Faust host and the library's installs are reached through
// hooks that the products install; an empty hook does nothing.

#include "ruvazidiv/verify.hpp"

#include <array>
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <set>
#include <span>
#include <stop_token>
#include <string>
#include <utility>
#include <vector>

namespace kelplugin {

// What the native module host found in the native folder: a file's name
// relative to that folder ("bundle: module" for a module inside a bundle) and
// the module kind it makes, if any.
struct NativeNote {
    std::string file;
    std::optional<std::string> kind;
};

struct ModuleHosts {
    // Registers the built-in native modules (once per process); one result per
    // module: none for success, else the error text.
    std::function<std::vector<std::optional<std::string>>()> register_built_in;
    std::function<void(const std::filesystem::path& modules)> faust_refresh;
    // Waits until the compile of this Faust script, if one waits or runs, has
    // ended (by its deadline at the latest); other scripts' compiles aren't
    // waited for.
    std::function<void(const std::filesystem::path& script)> faust_wait;
    // Compiles of these Faust kinds (those a playing patch or a session
    // waiting to be applied uses) go before the others.
    std::function<void(const std::set<std::string>& kinds)> faust_want;
    // Waits until no compile of these Faust kinds waits or runs (each ends
    // by its deadline), or until `stop` is asked for; they go first
    // meanwhile.
    std::function<void(const std::set<std::string>& kinds, std::stop_token stop)> faust_wait_kinds;
    // Whether a Faust compile waits or runs.
    std::function<bool()> faust_busy;
    // Ends every Faust compile at once, their processes and folders with
    // them: for a process that ends without its exit handlers.
    std::function<void()> faust_end;
    std::function<std::vector<std::pair<std::string, std::uint64_t>>()> faust_hashes;
    std::function<void(const std::filesystem::path& native,
                       std::span<const ruvazidiv::TrustedKey> keys, bool developer_mode,
                       const std::vector<std::pair<std::string, std::uint64_t>>& script_hashes)>
        native_refresh;
    // The native host's notes and the Faust host's (module kind, source file)
    // pairs; empty when the host's lock was left poisoned.
    std::function<std::vector<NativeNote>()> native_notes;
    std::function<std::vector<std::pair<std::string, std::filesystem::path>>()> faust_sources;
    // Gives back, or finishes, what a library install that never ended (the
    // program closed or killed meanwhile) left in the modules folder; before
    // each scan.
    std::function<void()> finish_installs;
};

// The hooks in use (set them before the first instance prepares).
ModuleHosts& module_hosts();

// Set once the modules folder has been scanned in this process; never cleared.
extern std::atomic<bool> LOOKED;
// True only in the standalone program.
extern std::atomic<bool> STANDALONE;

// Registers the built-in native modules and points the wavetable and samples
// folders at the user's folders.
void set_up_modules();
// set_up_modules, then rescans the Faust scripts and native modules of the
// modules folder; sets LOOKED. `wanted` gives the script kinds whose compiles
// go first; it is asked only at the first scan and while compiles wait or run.
void refresh_scripts(const std::function<std::set<std::string>()>& wanted = {});
// The trusted module-signing keys: the release key, and after it the staging
// key while the community library server is the staging one.
std::vector<ruvazidiv::TrustedKey> module_keys();

} // namespace kelplugin
