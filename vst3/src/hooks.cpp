#include "hooks.hpp"

#include "module_hosts.hpp"
#include "module_sources.hpp"

#include <mutex>

namespace kelplugin::vst3 {

void install_hooks() {
    static std::once_flag hooks;
    std::call_once(hooks, [] {
        install_module_hosts();
        install_module_sources();
    });
}

} // namespace kelplugin::vst3
