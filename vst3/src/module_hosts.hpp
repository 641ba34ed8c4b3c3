#pragma once

// The plug-in core's hooks into the Faust scripts, the native module host and
// the built-in native modules, without anything of the editor: what a program
// needs to scan the modules folder as the products do.

namespace kelplugin::vst3 {

void install_module_hosts();

} // namespace kelplugin::vst3
