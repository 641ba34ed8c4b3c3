#pragma once

// SIGINT, SIGTERM, SIGHUP (the terminal the program runs in has closed) and
// SIGQUIT (Ctrl+\ in that terminal) ask the program to end: the window closes as its close button
// closes it, and a dialog the program waits for is ended.

namespace kelplugin::standalone {

// From now on the four signals only raise the flag below. A reader of the
// program's output that has gone no longer ends it either: writing to it
// fails instead.
void close_on_signals();

// One of them has come.
bool asked_to_close();

// The first of them that came, or 0.
int close_signal();

} // namespace kelplugin::standalone
