#pragma once

namespace kelplugin::vst3 {

// Connects the plug-in core to the Faust scripts, the native module host and
// the built-in native modules (once per process), and the editor's module
// lists to those hosts.
void install_hooks();

} // namespace kelplugin::vst3
