#pragma once

namespace kelplugin::vst3 {

// Connects the plug-in core to the Faust scripts, the native module host, the
// built-in native modules and the library's unfinished installs, and the
// editor's module lists to those hosts (once per process). The one way a
// product installs its hooks, before its first instance prepares.
void install_hooks();

} // namespace kelplugin::vst3
