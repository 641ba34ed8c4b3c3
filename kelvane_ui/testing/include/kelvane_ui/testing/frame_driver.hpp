#pragma once

// A headless frame driver for UI tests: one GUI context without a GPU, fed a
// scripted list of events per step, running a UI function and keeping what the
// frames gave back (meshes, texture changes, cursor, clipboard, repaints).
//
//   FrameDriver d;
//   d.step({FrameDriver::click({40, 20})}, [&](gui::Context& ctx) { ... });
//
// A step is one frame, followed by as many frames as the context needs to take
// all queued input (a press and a release in one step make a click over two
// frames, as in a real window). The input clock advances by `frame_time` per
// frame.

#include "kelvane_ui/gui/context.hpp"

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace kelvane_ui::testing {

// Every way of cutting a batch of `n` events into frames, as cuts for
// FrameDriver::feed: 2^(n-1) of them, from all in one frame to one a frame.
std::vector<std::vector<bool>> every_cut(std::size_t n);

class FrameDriver {
public:
    using UiFn = std::function<void(gui::Context&)>;

    explicit FrameDriver(gui::Vec2 screen = {800, 600}, float pixels_per_point = 1);

    gui::Context& ctx() { return ctx_; }

    // One step: the events, then frames until no input is queued. Returns the
    // number of frames run.
    int step(std::vector<gui::Event> events, const UiFn& ui);
    // Steps without events.
    void run(int frames, const UiFn& ui);
    // One step per entry.
    void run_script(const std::vector<std::vector<gui::Event>>& script, const UiFn& ui);
    // The events as a window hands them on with frames falling between them
    // where `cuts` says (cuts[i]: a frame comes after event i, and after the
    // last one in any case), each frame taking what came since the one
    // before; then frames until no input is queued.
    void feed(const std::vector<gui::Event>& events, const std::vector<bool>& cuts, const UiFn& ui);
    // The window's last frame (RawInput::ending), without events.
    void end(const UiFn& ui);

    // The last frame's output, and the platform output and texture changes of
    // every frame so far.
    const gui::FullOutput& last() const { return last_; }
    const std::vector<gui::ClippedMesh>& meshes() const { return last_.meshes; }
    gui::CursorIcon cursor() const { return last_.platform.cursor; }
    const std::vector<std::string>& copied() const { return copied_; }
    const gui::TexturesDelta& textures() const { return textures_; }
    // Repaints asked for (through the context's callback) since the last call.
    int take_repaint_requests();
    int frames() const { return frames_; }

    double time = 0;
    double frame_time = 1.0 / 60;
    gui::Vec2 screen;
    float pixels_per_point;
    gui::Modifiers modifiers;
    bool focused = true;
    // Files dropped on the window in the next frame (then cleared), and files
    // dragged over it while set.
    std::vector<std::string> dropped_files;
    std::vector<std::string> hovered_files;

    // Events.
    static gui::Event move(gui::Vec2 pos, gui::Modifiers m = {});
    static gui::Event press(gui::Vec2 pos, gui::PointerButton b = gui::PointerButton::primary,
                            gui::Modifiers m = {});
    static gui::Event release(gui::Vec2 pos, gui::PointerButton b = gui::PointerButton::primary,
                              gui::Modifiers m = {});
    // Press and release (for a step's list).
    static std::vector<gui::Event> click(gui::Vec2 pos,
                                         gui::PointerButton b = gui::PointerButton::primary);
    static gui::Event key(gui::Key k, bool pressed = true, gui::Modifiers m = {});
    static gui::Event text(std::string s);
    // A wheel turned where the pointer is, or at `at`.
    static gui::Event wheel(gui::Vec2 delta, gui::WheelUnit unit, gui::Modifiers m = {},
                            std::optional<gui::Vec2> at = std::nullopt);
    // A modifier key going down or up: `m` held from then on.
    static gui::Event held(gui::Modifiers m);
    static gui::Event touch(std::uint64_t id, gui::TouchPhase phase, gui::Vec2 pos);

private:
    gui::Context ctx_;
    gui::FullOutput last_;
    gui::TexturesDelta textures_;
    std::vector<std::string> copied_;
    std::shared_ptr<std::atomic<int>> repaints_;
    int frames_ = 0;

    void frame(std::vector<gui::Event> events, const UiFn& ui, bool ending = false);
};

} // namespace kelvane_ui::testing
