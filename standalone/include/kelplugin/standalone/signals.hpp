#pragma once

// SIGINT and SIGTERM ask the program to end: the window closes as its close
// button closes it, and a dialog the program waits for is ended.

namespace kelplugin::standalone {

// From now on the two signals only raise the flag below.
void close_on_signals();

// One of them has come.
bool asked_to_close();

} // namespace kelplugin::standalone
