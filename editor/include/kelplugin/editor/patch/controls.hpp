#pragma once

// The controls a module panel shows: its knobs, rows of step buttons and mode
// selectors, in panel order.

#include "rovivev/spec/spec.hpp"

#include <cstdint>
#include <vector>

namespace kelplugin::editor::patch {

struct PanelControl {
    enum Kind : std::uint8_t { Knob = 0, Steps = 1, Mode = 2 };
    Kind kind = Knob;
    // Steps: the number of buttons (1..8); Mode: the number of options (at
    // least 1); nothing for a knob.
    std::uint8_t count = 0;
    std::uint64_t index = 0; // the parameter (knob, steps) or mode index

    bool operator==(const PanelControl&) const = default;
};

// The shown knobs by parameter index, then every mode selector. Knobs that an
// input stands in for are left out, and so are the step, gate and ratchet
// knobs of the step sequencer, which its own editor shows.
std::vector<PanelControl> controls(const rovivev::spec::Spec& spec);

} // namespace kelplugin::editor::patch
