#pragma once

// The editor window's frame loop without the window: events collected since
// the last painted frame, host and editor resizes settled before they are
// applied, a watch on the host parameters, paint pacing and the rebuild after
// a lost GPU context. The window (FramePort) carries the decisions out; the
// clock is injected, so the decisions can be tested tick by tick.

#include "gui_host/editor/clipboard.hpp"
#include "gui_host/editor/pacer.hpp"
#include "gui_host/editor/repaint.hpp"

#include "kelvane_ui/gui/input.hpp"

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace gui_host::editor {

using Clock = std::chrono::steady_clock;
using Size = std::array<std::uint32_t, 2>;
using LostFlag = std::shared_ptr<std::atomic<bool>>;

// A size as one word, so width and height always travel together; 0 is none.
constexpr std::uint64_t pack_size(std::uint32_t w, std::uint32_t h) {
    return (static_cast<std::uint64_t>(w) << 32) | h;
}
constexpr Size unpack_size(std::uint64_t word) {
    return {static_cast<std::uint32_t>(word >> 32), static_cast<std::uint32_t>(word)};
}
// round(max(side, 1) × scale), kept within 1 … 2^32 − 1.
Size physical_size(Size logical, float scale);

// A fault's message, "unknown panic" when it carries none.
std::string fault_text(const std::exception_ptr& fault);

// What the frame loop asks of its window.
class FramePort {
public:
    virtual ~FramePort() = default;
    // Whether a renderer is there to paint with.
    virtual bool has_renderer() = 0;
    // A fresh GUI context (look and repaint watch included) and a renderer
    // made anew at the physical size, reporting loss through `lost`.
    virtual void rebuild(LostFlag lost, Size physical) = 0;
    virtual void resize_renderer(Size physical) = 0;
    // The editor's current pixels per point.
    virtual float scale() = 0;
    virtual double normalized(std::uint32_t id) = 0;

    struct Painted {
        std::optional<double> repaint_after; // seconds, as the pass asked
        Clock::duration gpu_wait{};          // of the last frame the GPU took
        // The text the pass copied, which is the clipboard's from now on.
        std::shared_ptr<const std::string> copied;
        // Whether the GUI keeps some of the input for the passes after it.
        bool input_left = false;
    };
    // One GUI pass over the input, handed to the renderer. A fault thrown here
    // (the UI object's included) reaches the frame loop.
    virtual Painted paint(kelvane_ui::gui::RawInput input) = 0;
};

class GuiWindowHandler {
public:
    static constexpr std::chrono::milliseconds settle_time{250};
    static constexpr std::chrono::milliseconds after_resize{300};
    static constexpr double param_epsilon = 1e-10;
    // How long a paste waits for its read once asked for, at most: the
    // frames that take the events before it are waited for however long.
    static constexpr std::chrono::milliseconds paste_wait{2500};
    // How long the frames that close the fields may take at most.
    static constexpr std::chrono::milliseconds close_time{1000};

    struct Setup {
        std::shared_ptr<std::atomic<std::uint64_t>> pending_size;
        LostFlag device_lost;
        std::shared_ptr<RepaintDeadline> repaint_due;
        Size logical_size{1, 1};
        std::vector<std::uint32_t> param_ids;
        std::vector<double> param_values;
        float pixels_per_point = 1;
        std::function<Clock::time_point()> clock; // steady clock when empty
    };

    // How a tick ended.
    enum class Step {
        rebuilt,      // after a lost context or a fault
        size_waiting, // a new size is settling
        size_applied, // a settled size reached the renderer
        held,         // shortly after a resize, or paced
        idle,         // nothing asked for a frame
        no_renderer,  // a frame was due but nothing can paint it
        painted,
        fault, // logged; the next tick rebuilds
    };

    GuiWindowHandler(FramePort& port, Setup setup);

    // Input for the next painted frame.
    void push(kelvane_ui::gui::Event event);
    // A paste whose text is being read: it takes its place among the events
    // as a paste event, and the events after it wait for it. It comes after
    // every frame that takes the input before it, however long they take,
    // so that a copy made there is what it pastes; otherwise it pastes what
    // the read gives once it has ended (no text when it fails or takes longer
    // than `paste_wait`).
    void push_paste(std::shared_ptr<const ClipboardRead> read);
    // At the window's end, and whenever a host hides the window without
    // ending it: the input still on its way reaches the GUI in the frames
    // run at once, then one more frame takes the keyboard focus from the
    // field that has it (a rename or a formula being typed is confirmed
    // then), so that what was typed is in the editor's state before a host
    // saves it. A paste whose read goes on pastes nothing (at the end the
    // clipboard ends with the window; a hidden window's field is confirmed
    // without it). The frames go on after it as before. Bounded by
    // `close_time` and that frame; never throws.
    void close_fields();
    void set_modifiers(kelvane_ui::gui::Modifiers m) { modifiers_ = m; }
    // Whether the window has the keyboard focus; a change is painted, so the
    // editor lets go of keys held when the focus went elsewhere.
    void set_focused(bool focused);
    bool focused() const { return focused_; }
    kelvane_ui::gui::Modifiers modifiers() const { return modifiers_; }
    // Files being dragged over the window, and files dropped on it, for the
    // next painted frame.
    void set_hovered_files(std::vector<std::string> files) { hovered_files_ = std::move(files); }
    void drop_files(std::vector<std::string> files);

    // Whether input is on its way to the GUI that may move the keyboard
    // focus: anything but the pointer's moves and the wheel.
    bool input_pending() const;

    // One frame tick; never throws.
    Step tick();

    // A moment on the GUI's input clock (seconds since the handler began).
    double input_time(Clock::time_point at) const {
        return std::chrono::duration<double>(at - started_).count();
    }

    Size logical_size() const { return logical_size_; }
    bool needs_paint() const { return needs_paint_; }
    float pixels_per_point() const { return pixels_per_point_; }
    const LostFlag& device_lost() const { return setup_.device_lost; }
    const std::vector<kelvane_ui::gui::Event>& events() const { return events_; }

private:
    Step step(Clock::time_point now);
    // Hands on the pastes whose reads have ended (all of them when
    // `ending`), each with the events that waited for it.
    void release_pastes(Clock::time_point now, bool ending = false);
    Step paint(Clock::time_point now, bool ending = false);
    Clock::time_point now() const { return setup_.clock ? setup_.clock() : Clock::now(); }

    FramePort& port_;
    Setup setup_;
    std::vector<kelvane_ui::gui::Event> events_;
    struct Waiting {
        std::shared_ptr<const ClipboardRead> paste; // none for an event
        Clock::time_point since;
        std::uint64_t copies = 0; // copies made before the paste was asked for
        std::optional<kelvane_ui::gui::Event> event;
    };
    std::deque<Waiting> waiting_; // a paste being read first, then what came after it
    // The copies the frames have made, and the last one's text.
    std::uint64_t copies_ = 0;
    std::shared_ptr<const std::string> last_copy_;
    // The last frame left some of its input to the frames after it, of the
    // `held_` events handed since the GUI last had none left.
    bool input_left_ = false;
    std::size_t held_ = 0;
    std::vector<std::string> hovered_files_;
    std::vector<std::string> dropped_files_;
    kelvane_ui::gui::Modifiers modifiers_;
    PaintPacer pacer_;
    Clock::time_point started_;
    std::optional<Clock::time_point> next_repaint_;
    std::optional<Clock::time_point> settle_since_;
    std::optional<Clock::time_point> last_size_change_;
    Size logical_size_;
    Size last_pending_{0, 0};
    float pixels_per_point_;
    bool needs_paint_ = true;
    bool focused_ = false;
    // A new GUI context paints twice: fonts installed in its first frame
    // take effect in the next.
    int fresh_frames_ = 2;
};

} // namespace gui_host::editor
