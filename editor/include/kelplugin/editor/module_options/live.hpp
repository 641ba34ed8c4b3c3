#pragma once

// Picks in the option menu of a live native module, applied to the engine's
// instances of that module (one per voice) on the "module-menu" thread. The
// first instance takes the pick; the others get its resulting state and knob
// values; a Chosen comes back for every pick that reached an instance.

#include "kelplugin/editor/module_options/channel.hpp"
#include "kelplugin/editor/module_options/chosen.hpp"

#include <cstdint>
#include <optional>
#include <vector>

namespace kelplugin::editor::module_options {

struct LiveChoice {
    std::vector<std::uint64_t> views;
    std::uint32_t module = 0;
    std::uint32_t id = 0;
    float value = 0.0f;
    bool final = false;
};

// Applies one choice to the engine's instances; none when it is dropped
// (no views, the first view unknown or gone, or its kind not live). What the
// helper thread does for each choice; waits for each instance's lock.
std::optional<Chosen> apply_live(const LiveChoice& choice);

// The patch view's way to the "module-menu" thread, which starts with the
// first send and ends once this is dropped (after its current choice).
class LiveChoices {
public:
    // Hands the choice over; false when the thread could not be started.
    bool send(LiveChoice choice);
    // The answers there now, without waiting.
    std::vector<Chosen> drain();
    bool started() const { return choices_.has_value(); }

private:
    std::optional<Receiver<Chosen>> answers_;
    std::optional<Sender<LiveChoice>> choices_;
};

} // namespace kelplugin::editor::module_options
