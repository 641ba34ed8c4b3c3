#pragma once

namespace kelplugin::vst3 {

// Lets the editor's module lists read the Faust and native module hosts.
void install_module_sources();

} // namespace kelplugin::vst3
