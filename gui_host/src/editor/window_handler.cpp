/*
 * Drives the editor's window tick by tick: it rebuilds a lost renderer, applies a new size, and
 * paints when something calls for a frame. Input is queued in order of arrival, in events_ or,
 * behind a paste whose text is still to come, in waiting_, and paint hands events_ to the port as
 * one batch. What the port reports back, such as copied text, input left over and the next repaint
 * time, steers the ticks that follow. Size changes and GPU loss come in through the shared atomics
 * in setup_.
 */
#include "gui_host/editor/window_handler.hpp"

#include "kelplugin/log.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

namespace gui_host::editor {

namespace {

std::uint32_t clamp_side(double v) {
    constexpr double top = std::numeric_limits<std::uint32_t>::max();
    // The negated test sends NaN to 1 as well, so the cast below gets only values that fit.
    if (!(v >= 1))
        return 1;
    return static_cast<std::uint32_t>(std::min(v, top));
}

} // namespace

Size physical_size(Size logical, float scale) {
    const double s = scale;
    // A side of 0 counts as 1 before scaling. A side of 801 at scale 1.5 is 1201.5 and rounds to
    // 1202.
    return {clamp_side(std::round(std::max<double>(logical[0], 1) * s)),
            clamp_side(std::round(std::max<double>(logical[1], 1) * s))};
}

// A null fault, an empty message and an exception not derived from std::exception all end at the
// fallback text.
std::string fault_text(const std::exception_ptr& fault) {
    try {
        if (fault)
            std::rethrow_exception(fault);
    } catch (const std::exception& e) {
        if (*e.what() != '\0')
            return e.what();
    } catch (...) {
    }
    return "unknown panic";
}

GuiWindowHandler::GuiWindowHandler(FramePort& port, Setup setup)
    : port_(port), setup_(std::move(setup)), logical_size_(setup_.logical_size),
      pixels_per_point_(setup_.pixels_per_point) {
    // The other methods use these three without a null check, so the ones left out are filled in
    // here.
    if (!setup_.pending_size)
        setup_.pending_size = std::make_shared<std::atomic<std::uint64_t>>(0);
    if (!setup_.device_lost)
        setup_.device_lost = std::make_shared<std::atomic<bool>>(false);
    if (!setup_.repaint_due)
        setup_.repaint_due = std::make_shared<RepaintDeadline>();
    started_ = now();
}

void GuiWindowHandler::push(kelvane_ui::gui::Event event) {
    // While a paste waits, later events queue behind it; otherwise a key typed after the paste
    // would reach the GUI before it.
    if (waiting_.empty())
        events_.push_back(std::move(event));
    else
        waiting_.push_back({nullptr, {}, 0, std::move(event)});
}

void GuiWindowHandler::push_paste(std::shared_ptr<const ClipboardRead> read) {
    // The current count of copies is stored so that release_pastes can tell whether a copy was
    // painted after this paste was queued.
    if (read)
        waiting_.push_back({std::move(read), now(), copies_, std::nullopt});
}

void GuiWindowHandler::release_pastes(Clock::time_point now, bool ending) {
    while (!waiting_.empty()) {
        Waiting& w = waiting_.front();
        if (w.paste) {
            // What came before the paste goes through the frames first: a
            // copy or cut among it makes the text the paste takes.
            if (!events_.empty() || input_left_)
                return;
            const bool late = ending || now - w.since >= paste_wait;
            std::optional<std::string> text;
            // A copy painted since then wins over the clipboard read, which may hold the older
            // text: queued at copies_ 3 and now at 4, the paste takes last_copy_.
            if (copies_ != w.copies && last_copy_)
                text = *last_copy_;
            else
                text = w.paste->result();
            // The paste and all that is queued behind it wait for a result. Once late, it goes in
            // with empty text, so the queue cannot stall for good.
            if (!text && !late)
                return;
            events_.push_back(kelvane_ui::gui::event::Paste{text.value_or("")});
        } else if (w.event) {
            events_.push_back(std::move(*w.event));
        }
        waiting_.pop_front();
    }
}

void GuiWindowHandler::close_fields() {
    try {
        if (!port_.has_renderer())
            return;
        const Clock::time_point until = now() + close_time;
        // A frame takes at least one event; the keys that went down and up
        // in one take a frame more to go up.
        const std::size_t frames = 2 * (held_ + events_.size() + waiting_.size()) + 2;
        for (std::size_t n = 0; n < frames && now() < until; ++n) {
            release_pastes(now(), true);
            if (events_.empty() && !input_left_)
                break;
            paint(now());
        }
        // Painted even when the frame or time limit cut the loop short, so the GUI still gets its
        // ending frame.
        paint(now(), true);
    } catch (...) {
        kelplugin::log_line("gui_host::editor: a fault in the frame handler was swallowed: " +
                            fault_text(std::current_exception()));
    }
}

bool GuiWindowHandler::input_pending() const {
    namespace event = kelvane_ui::gui::event;
    const auto moves = [](const kelvane_ui::gui::Event& e) {
        return std::holds_alternative<event::PointerMoved>(e) ||
               std::holds_alternative<event::PointerGone>(e) ||
               std::holds_alternative<event::Wheel>(e);
    };
    // Pointer moves and wheel turns alone do not count as pending. all_of is true for an empty
    // events_, so that adds nothing either.
    return input_left_ || !waiting_.empty() || !std::all_of(events_.begin(), events_.end(), moves);
}

void GuiWindowHandler::set_focused(bool focused) {
    if (focused != focused_)
        needs_paint_ = true;
    focused_ = focused;
}

void GuiWindowHandler::drop_files(std::vector<std::string> files) {
    dropped_files_.insert(dropped_files_.end(), std::make_move_iterator(files.begin()),
                          std::make_move_iterator(files.end()));
}

GuiWindowHandler::Step GuiWindowHandler::tick() {
    try {
        return step(now());
    } catch (...) {
        kelplugin::log_line("gui_host::editor: a fault in the frame handler was swallowed: " +
                            fault_text(std::current_exception()));
        // Makes the next tick rebuild the renderer.
        setup_.device_lost->store(true);
        return Step::fault;
    }
}

GuiWindowHandler::Step GuiWindowHandler::step(Clock::time_point now) {
    if (setup_.device_lost->load()) {
        // A fresh flag goes to the new renderer, so a late store through the old one cannot mark
        // it as lost.
        setup_.device_lost = std::make_shared<std::atomic<bool>>(false);
        port_.rebuild(setup_.device_lost, physical_size(logical_size_, pixels_per_point_));
        kelplugin::log_line("Warning: the GPU context was lost; the renderer was rebuilt");
        needs_paint_ = true;
        input_left_ = false; // the new GUI context holds none
        held_ = 0;
        // Keeps needs_paint_ set through the first of the next two frames: paint counts this down
        // to 1, then to 0.
        fresh_frames_ = 2;
        return Step::rebuilt;
    }

    const Size pending = unpack_size(setup_.pending_size->load());
    if (pending[0] != 0 && pending[1] != 0 && pending != logical_size_) {
        const bool same = pending == last_pending_;
        if (!same)
            last_size_change_ = now;
        last_pending_ = pending;
        bool settled = false;
        if (!settle_since_) {
            settle_since_ = now;
        } else {
            settled = now - *settle_since_ >= settle_time;
        }
        // A size is applied once it equals the one seen last, or once settle_time has passed since
        // waiting began, so a long drag is still followed now and then.
        if (!same && !settled)
            return Step::size_waiting;
        settle_since_.reset();
        // The window already has this size: only the renderer follows it.
        port_.resize_renderer(physical_size(pending, port_.scale()));
        logical_size_ = pending;
        last_size_change_ = now;
        needs_paint_ = true;
        return Step::size_applied;
    }
    settle_since_.reset();
    release_pastes(now);
    // Both holds leave the queued events and needs_paint_ untouched, so a later tick takes the
    // work up.
    if (last_size_change_ && now - *last_size_change_ < after_resize)
        return Step::held;
    if (pacer_.hold(now))
        return Step::held;

    bool params_changed = false;
    const std::size_t n = std::min(setup_.param_ids.size(), setup_.param_values.size());
    for (std::size_t i = 0; i < n; ++i) {
        const double v = port_.normalized(setup_.param_ids[i]);
        // The stored value moves only past the epsilon, so a slow drift adds up against it and
        // still leads to a paint.
        if (std::abs(v - setup_.param_values[i]) > param_epsilon) {
            setup_.param_values[i] = v;
            params_changed = true;
        }
    }

    bool due =
        needs_paint_ || port_.scale() != pixels_per_point_ || !events_.empty() || params_changed;
    if (!due) {
        const auto at = setup_.repaint_due->get();
        due = (at && now >= *at) || (next_repaint_ && now >= *next_repaint_);
    }
    if (!due)
        return Step::idle;
    return paint(now);
}

GuiWindowHandler::Step GuiWindowHandler::paint(Clock::time_point now, bool ending) {
    // Cleared before the frame, so that a repaint asked for while it is painted is kept.
    setup_.repaint_due->clear();
    if (!port_.has_renderer()) {
        // Nothing to show input on: it is dropped, and the frame is painted
        // once a renderer is there.
        events_.clear();
        dropped_files_.clear();
        pacer_.record({}, now);
        next_repaint_.reset();
        return Step::no_renderer;
    }
    const float s = port_.scale();
    if (s != pixels_per_point_) {
        pixels_per_point_ = s;
        port_.resize_renderer(physical_size(logical_size_, s));
    }
    kelvane_ui::gui::RawInput input;
    input.screen_size = {static_cast<float>(logical_size_[0]),
                         static_cast<float>(logical_size_[1])};
    input.pixels_per_point = pixels_per_point_;
    input.time = input_time(now);
    input.modifiers = modifiers_;
    input.events = std::exchange(events_, {});
    const std::size_t handed = input.events.size();
    input.focused = focused_;
    input.ending = ending;
    input.hovered_files = hovered_files_;
    input.dropped_files = std::exchange(dropped_files_, {});
    FramePort::Painted painted = port_.paint(std::move(input));
    if (painted.copied) {
        ++copies_;
        last_copy_ = std::move(painted.copied);
    }
    input_left_ = painted.input_left;
    // Adds up what was handed over while the GUI still holds input, for the frame limit in
    // close_fields: 2 held and 3 handed make 5.
    held_ = input_left_ ? held_ + handed : 0;
    fresh_frames_ = std::max(fresh_frames_ - 1, 0);
    needs_paint_ = fresh_frames_ > 0;
    pacer_.record(painted.gpu_wait, now);
    next_repaint_.reset();
    // Over an hour, infinite or NaN sets no time, which also keeps the cast below in range.
    if (painted.repaint_after && *painted.repaint_after <= 3600.0)
        next_repaint_ =
            now + std::chrono::duration_cast<Clock::duration>(
                      std::chrono::duration<double>(std::max(*painted.repaint_after, 0.0)));
    return Step::painted;
}

} // namespace gui_host::editor
