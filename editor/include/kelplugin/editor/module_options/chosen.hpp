#pragma once

// What a native module's engine instance reports after a menu pick or a
// screen gesture: the knobs it turned, its state text, and whether the change
// is complete. Made by the menu and screen helper threads, applied by the
// patch view (knob turns, and the text once final).

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace kelplugin::editor::module_options {

// (knob index, new value), in ascending index order.
using KnobChanges = std::vector<std::pair<std::uint64_t, float>>;

struct Chosen {
    KnobChanges params;
    std::optional<std::string> state;
    std::uint32_t module = 0;
    bool final = false;
    bool operator==(const Chosen&) const = default;
};

// The knobs whose value is known after and was unknown or different before,
// over the indices both lists have. NaN never equals anything, so it counts as
// a change.
KnobChanges changed_knobs(const std::vector<std::optional<float>>& before,
                          const std::vector<std::optional<float>>& after);

} // namespace kelplugin::editor::module_options
