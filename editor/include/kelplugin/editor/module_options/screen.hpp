#pragma once

// Pointer and key events for native modules' screens, run on the
// "module-screen" thread so that a slow module holds up the editor for at
// most 60 ms, and only for the events the editor must wait for (a press, a
// wheel turn). Moves and leaving go to the instance directly on the UI thread
// (not through here).
//
// Who sends what:
//   drag start (press)            send  start
//   drag end (release)            post          finish
//   click (press, release, [double click])  post  start finish
//   wheel turn                    send  start finish
//   one frame's keys              post  start finish
// A gesture's start snapshots the knobs (of live kinds and screens that turn
// their own knobs); its finish reports what differs from that as a Chosen.

#include "kelplugin/editor/module_options/channel.hpp"
#include "kelplugin/editor/module_options/chosen.hpp"
#include "native_host/views.hpp"

#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <unordered_map>
#include <utility>
#include <variant>
#include <vector>

namespace kelplugin::editor::module_options {

// Positions are in the screen's own pixels at zoom 1 from its top-left
// corner. Modifier bits: 1 Shift, 2 Ctrl, 4 Alt.
struct Press {
    std::uint32_t button = 0; // 0: the primary button
    std::uint32_t modifiers = 0;
    float x = 0, y = 0;
};
struct Release {
    std::uint32_t button = 0;
    std::uint32_t modifiers = 0;
    float x = 0, y = 0;
};
struct Move {
    float x = 0, y = 0, dx = 0, dy = 0;
};
struct Wheel {
    float x = 0, y = 0, dx = 0, dy = 0;
};
struct DoubleClick {
    float x = 0, y = 0;
};
struct Leave {};

// One event for a screen; the Key variant carries the host's key event.
using ScreenInput =
    std::variant<Press, Release, Move, Wheel, DoubleClick, Leave, native_host::KeyEvent>;

// The host's pointer event of a pointer variant (none for a key).
std::optional<native_host::PointerEvent> pointer_event(const ScreenInput& input);

// One batch of events for one screen.
struct ScreenJob {
    std::vector<ScreenInput> events;
    std::uint64_t view = 0;
    std::uint32_t module = 0;
    bool start = false;  // snapshot the knobs before the events
    bool finish = false; // report what changed since the snapshot after them
};

struct ScreenAnswer {
    std::uint64_t number = 0;
    bool used = false; // the module used the batch's first event
    std::optional<Chosen> chosen;
};

// A screen the keyboard goes to: (module id, view id).
using ScreenOwner = std::pair<std::uint32_t, std::uint64_t>;

// What the helper thread keeps between batches: a knob snapshot per view.
using Snapshots = std::unordered_map<std::uint64_t, std::vector<std::optional<float>>>;

// Gives one batch to its instance (waiting for its lock) and answers. What
// the helper thread does for each batch.
ScreenAnswer run_job(Snapshots& kept, std::uint64_t number, const ScreenJob& job);

// How long `send` waits for its answer.
inline constexpr std::chrono::milliseconds answer_wait{60};

// One per patch view; UI thread only. The helper thread starts with the first
// post and ends once this is dropped (after its current batch).
struct ScreenEvents {
    std::optional<Receiver<ScreenAnswer>> answers;
    std::optional<ScreenOwner> taken; // the screen whose press was used last
    std::optional<Sender<std::pair<std::uint64_t, ScreenJob>>> jobs;
    std::vector<Chosen> chosen;                   // reports, taken by the patch view
    std::map<std::uint64_t, ScreenOwner> pending; // presses not answered yet
    std::uint64_t count = 0;                      // the last batch's number

    // Hands the batch over without waiting; its number, or none when the
    // thread could not be started or is gone (the batch is dropped).
    std::optional<std::uint64_t> post(ScreenJob job);
    // Posts and waits up to `wait` for the answer. A module that does not
    // answer in time counts as having used the event; false when it could not
    // be posted.
    bool send(ScreenJob job, std::chrono::milliseconds wait = answer_wait);
    // Takes an answer in: keeps its report, settles its pending press.
    void answered(ScreenAnswer answer);
    // Takes in the answers there now, without waiting.
    void drain();
};

} // namespace kelplugin::editor::module_options
