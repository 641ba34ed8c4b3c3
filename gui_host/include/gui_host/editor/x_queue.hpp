#pragma once

// Events the window's X connection has read but nobody has handed on yet.
// The framework's GL thread draws through the same connection, and its calls
// wait for the server's answers, reading whatever input arrived meanwhile
// into the connection's queue. The message thread waits for the connection's
// socket, which has nothing more to tell, so a key's release or a click can
// lie there until the next event arrives. Defined in the framework's window
// code (cmake/kel_juce.cmake patches it in).

namespace gui_host::editor {

// Hands every event already read from the server to the windows. Message
// thread only.
void handle_queued_x_events() noexcept;

// Hands every event the server has sent by now to the windows, also those
// still in the socket: a round trip first, so that none sent before it is
// left behind. For the window's end. Message thread only.
void handle_sent_x_events() noexcept;

} // namespace gui_host::editor
