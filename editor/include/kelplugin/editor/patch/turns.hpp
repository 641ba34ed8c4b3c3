#pragma once

// A knob turned on a panel during a frame; the patch view sets the value,
// queues it for the engine and keeps one undo step per gesture.

#include <cstdint>
#include <vector>

namespace kelplugin::editor::patch {

struct KnobTurn {
    std::uint64_t knob = 0;
    std::uint32_t module = 0;
    float value = 0.0f;
    bool operator==(const KnobTurn&) const = default;
};

using KnobTurns = std::vector<KnobTurn>;

} // namespace kelplugin::editor::patch
