/*
 * Points the module hosts at the user's folders and has them look for modules, through hooks that
 * are skipped when they aren't set. set_up_modules registers the built-in modules and sets the
 * wavetable and sample folders; refresh_scripts does that too, between finishing the installs and
 * refreshing first the scripts and then the native modules.
 */
#include "kelplugin/modules.hpp"

#include "kelplugin/folders.hpp"
#include "kelplugin/log.hpp"
#include "kelplugin/servers.hpp"
#include "rovivev/modules/kel/samples.hpp"
#include "rovivev/modules/kel/wavetables.hpp"

namespace kelplugin {

// False until refresh_scripts has run once; until then Kelvane::reset asks for a rescan instead of
// building an engine at once.
std::atomic<bool> LOOKED{false};
std::atomic<bool> STANDALONE{false};

namespace {

using Key = std::array<std::uint8_t, 32>;

// Ids are "module-" and 8 lower-case hexadecimal digits.
constexpr std::string_view release_id = "module-a5d666e6";
constexpr Key release_key = {0x15, 0xc1, 0xf5, 0xfb, 0xbf, 0x14, 0xbf, 0xd0, 0x9c, 0x56, 0xda,
                             0x0e, 0x9c, 0x4c, 0xd7, 0xd0, 0x76, 0xc1, 0x1b, 0x7d, 0xf9, 0xcb,
                             0x86, 0xda, 0xce, 0xe3, 0xa3, 0xd7, 0xb0, 0xc7, 0x58, 0xef};
constexpr std::string_view staging_id = "module-18a41e3e";
constexpr Key staging_key = {0xc2, 0xef, 0x24, 0x6c, 0x5e, 0xeb, 0x07, 0x44, 0x35, 0x8d, 0x6a,
                             0xda, 0x12, 0x9b, 0x68, 0x33, 0xe6, 0x73, 0x93, 0x63, 0x8d, 0x20,
                             0x8b, 0x27, 0x0c, 0x72, 0x84, 0xfb, 0x22, 0x42, 0x28, 0x4e};

} // namespace

ModuleHosts& module_hosts() {
    // Made on the first call and shared by all callers, which get the same object to fill or read.
    static ModuleHosts hosts;
    return hosts;
}

std::vector<ruvazidiv::TrustedKey> module_keys() {
    // The release key is in every list; the staging key joins it when the library's tag is
    // "staging".
    std::vector<ruvazidiv::TrustedKey> keys{{std::string(release_id), release_key}};
    if (servers::library_tag() == "staging")
        keys.push_back({std::string(staging_id), staging_key});
    return keys;
}

// Runs on resets as well as on refreshes, so the register_built_in hook gets called repeatedly.
void set_up_modules() {
    const ModuleHosts& hosts = module_hosts();
    if (hosts.register_built_in)
        for (const auto& result : hosts.register_built_in())
            if (result)
                log_line("A built-in module doesn't play: " + *result);
    rovivev::modules::kel::wavetables::set_folder(settings::modules_dir());
    std::optional<std::filesystem::path> samples;
    if (auto data = settings::data_dir()) {
        auto chosen = settings::chosen_in(*data / "settings.json").samples_dir;
        // A folder chosen in the settings wins over "samples" in the data folder; without a data
        // folder, none is passed on.
        samples = chosen ? *chosen : *data / "samples";
    }
    rovivev::modules::kel::samples::set_folder(std::move(samples));
}

void refresh_scripts(const std::function<std::set<std::string>()>& wanted) {
    if (const auto& finish = module_hosts().finish_installs)
        finish();
    set_up_modules();
    if (auto modules = settings::modules_dir()) {
        const ModuleHosts& hosts = module_hosts();
        // Collecting the wanted kinds is left to the caller's function, which is called on the
        // first look or while the script host says it is busy.
        if (wanted && hosts.faust_want &&
            (!LOOKED.load() || (hosts.faust_busy && hosts.faust_busy())))
            hosts.faust_want(wanted());
        if (hosts.faust_refresh)
            hosts.faust_refresh(*modules);
        // Read after the script refresh, so the native refresh gets the hashes as that refresh
        // left them.
        std::vector<std::pair<std::string, std::uint64_t>> hashes;
        if (hosts.faust_hashes)
            hashes = hosts.faust_hashes();
        std::vector<ruvazidiv::TrustedKey> keys = module_keys();
        bool developer = false;
        if (auto data = settings::data_dir())
            developer = settings::chosen_in(*data / "settings.json").unsigned_modules;
        if (hosts.native_refresh)
            hosts.native_refresh(*modules / "native", keys, developer, hashes);
    }
    // Set last, and without a modules folder too: otherwise each later reset would ask for a
    // rescan again.
    LOOKED.store(true);
}

} // namespace kelplugin
