/*
 * Drives a GUI context without a window, one frame at a time. Stepping, feeding and ending all go
 * through `frame`, which builds the raw input from the driver's public fields, runs the UI
 * function and stores the output. It then moves the clock on, so a field changed between calls
 * takes effect in the next frame.
 */
#include "kelvane_ui/testing/frame_driver.hpp"

#include <atomic>
#include <utility>

namespace kelvane_ui::testing {

using namespace gui;

FrameDriver::FrameDriver(Vec2 screen_size, float ppp)
    : screen(screen_size), pixels_per_point(ppp), repaints_(std::make_shared<std::atomic<int>>(0)) {
    // The callback shares ownership of the counter, so it does not depend on the driver's address.
    // The requested delay is ignored: each call counts as one.
    ctx_.set_repaint_callback([counter = repaints_](std::chrono::duration<double>) { ++*counter; });
}

void FrameDriver::frame(std::vector<Event> events, const UiFn& ui, bool ending) {
    RawInput raw;
    raw.ending = ending;
    raw.screen_size = screen;
    raw.pixels_per_point = pixels_per_point;
    raw.time = time;
    raw.modifiers = modifiers;
    raw.events = std::move(events);
    raw.focused = focused;
    raw.dropped_files = std::exchange(dropped_files, {});
    raw.hovered_files = hovered_files;
    last_ = ctx_.run(raw, ui);
    // The changes move into the running total, then the moved-from member is reset, so `last()`
    // holds no texture changes.
    textures_.append(std::move(last_.textures));
    last_.textures = {};
    if (last_.platform.copied_text)
        copied_.push_back(*last_.platform.copied_text);
    time += frame_time;
    ++frames_;
}

int FrameDriver::step(std::vector<Event> events, const UiFn& ui) {
    frame(std::move(events), ui);
    int n = 1;
    // The limit of 1000 frames, the first included, ends the loop even if the context never runs
    // out of queued input.
    for (; ctx_.has_queued_input() && n < 1000; ++n)
        frame({}, ui);
    return n;
}

void FrameDriver::run(int frames, const UiFn& ui) {
    for (int i = 0; i < frames; ++i)
        step({}, ui);
}

void FrameDriver::run_script(const std::vector<std::vector<Event>>& script, const UiFn& ui) {
    for (const auto& events : script)
        step(events, ui);
}

void FrameDriver::feed(const std::vector<Event>& events, const std::vector<bool>& cuts,
                       const UiFn& ui) {
    std::vector<Event> pending;
    for (std::size_t i = 0; i < events.size(); ++i) {
        pending.push_back(events[i]);
        // Three events with cuts {false, true} make two frames: the first two events, then the
        // third. Cuts that are too short mean no frame there.
        if (i + 1 == events.size() || (i < cuts.size() && cuts[i]))
            frame(std::exchange(pending, {}), ui);
    }
    for (int n = 0; ctx_.has_queued_input() && n < 1000; ++n)
        frame({}, ui);
}

void FrameDriver::end(const UiFn& ui) {
    frame({}, ui, true);
}

std::vector<std::vector<bool>> every_cut(std::size_t n) {
    const std::size_t gaps = n > 0 ? n - 1 : 0;
    std::vector<std::vector<bool>> out;
    // Bit g of the counter decides gap g: for n = 3 the cuts are {false, false}, {true, false},
    // {false, true}, {true, true}. For n of 0 or 1 there is one empty cut.
    for (std::size_t bits = 0; bits < (std::size_t{1} << gaps); ++bits) {
        std::vector<bool> cuts(gaps);
        for (std::size_t g = 0; g < gaps; ++g)
            cuts[g] = ((bits >> g) & 1) != 0;
        out.push_back(std::move(cuts));
    }
    return out;
}

int FrameDriver::take_repaint_requests() {
    // Reading and resetting in one atomic step loses no request that comes in between.
    return repaints_->exchange(0);
}

Event FrameDriver::move(Vec2 pos, Modifiers m) {
    return event::PointerMoved{pos, m, std::nullopt};
}

Event FrameDriver::press(Vec2 pos, PointerButton b, Modifiers m) {
    return event::PointerButtonEvent{pos, b, true, m};
}

Event FrameDriver::release(Vec2 pos, PointerButton b, Modifiers m) {
    return event::PointerButtonEvent{pos, b, false, m};
}

std::vector<Event> FrameDriver::click(Vec2 pos, PointerButton b) {
    return {move(pos), press(pos, b), release(pos, b)};
}

Event FrameDriver::key(Key k, bool pressed, Modifiers m) {
    return event::KeyEvent{k, std::nullopt, pressed, false, m};
}

Event FrameDriver::text(std::string s) {
    return event::Text{std::move(s)};
}

Event FrameDriver::wheel(Vec2 delta, WheelUnit unit, Modifiers m, std::optional<Vec2> at) {
    return event::Wheel{delta, unit, m, at};
}

Event FrameDriver::held(Modifiers m) {
    return event::ModifiersChanged{m};
}

Event FrameDriver::touch(std::uint64_t id, TouchPhase phase, Vec2 pos) {
    return event::Touch{id, phase, pos};
}

} // namespace kelvane_ui::testing
