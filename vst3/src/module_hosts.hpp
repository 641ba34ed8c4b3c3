#pragma once

// The plug-in core's hooks into the Faust scripts, the native module host and
// the built-in native modules; a part of install_hooks.

namespace kelplugin::vst3 {

void install_module_hosts();

} // namespace kelplugin::vst3
