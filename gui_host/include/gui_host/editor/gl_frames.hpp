#pragma once

// The frames of the framework's GL thread. Each frame, from the GL context's
// activation to its release (the context made current, the renderer's
// drawing, the swap of the buffers, the context let go), runs through a gate
// that the window glue sets: there one frame is one piece of work of the
// process's end, so that the GL library's clean-up as the process ends never
// meets a frame half done (a swap holding the X connection while the clean-up
// holds the library's lock and waits for that connection), and no frame
// begins once the end has. Called from the framework's GL code (cmake/
// kel_juce.cmake patches it in); the glue's contexts paint no components,
// so a frame never waits for the message thread.

namespace gui_host::editor {

// One frame, with what it works on.
using GlFrame = void (*)(void* data);
// Runs `frame`, or leaves it out.
using GlFrameGate = void (*)(GlFrame frame, void* data);

// Runs one frame through the gate; with none set, runs it.
void run_gl_frame(GlFrame frame, void* data);

// Sets the gate of every frame from now on.
void gate_gl_frames(GlFrameGate gate) noexcept;

} // namespace gui_host::editor
