/*
 * Runs a GL frame through the gate last set, or directly when that is null.
 */
#include "gui_host/editor/gl_frames.hpp"

#include <atomic>

namespace gui_host::editor {

namespace {

std::atomic<GlFrameGate> gate{nullptr};

} // namespace

void run_gl_frame(GlFrame frame, void* data) {
    // Loaded once, so a gate cleared meanwhile isn't called as null.
    if (const GlFrameGate g = gate.load())
        g(frame, data);
    else
        frame(data);
}

void gate_gl_frames(GlFrameGate g) noexcept {
    gate.store(g);
}

} // namespace gui_host::editor
