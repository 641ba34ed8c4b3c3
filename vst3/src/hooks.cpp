/*
 * Fills the core's and the editor's hooks behind one once flag, so a concurrent caller returns
 * only after every hook is set.
 */
#include "hooks.hpp"

#include "module_hosts.hpp"
#include "module_sources.hpp"

#include "kelplugin/library/changes.hpp"
#include "kelplugin/modules.hpp"

#include <mutex>

namespace kelplugin::vst3 {

void install_hooks() {
    static std::once_flag hooks;
    std::call_once(hooks, [] {
        install_module_hosts();
        install_module_sources();
        kelplugin::module_hosts().finish_installs = [] { kelplugin::library::finish_installs(); };
    });
}

} // namespace kelplugin::vst3
