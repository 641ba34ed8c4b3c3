/*
 * Compares two snapshots of knob values and lists the knobs that have to be set to get from the
 * first to the second.
 */
#include "kelplugin/editor/module_options/chosen.hpp"

#include <algorithm>

namespace kelplugin::editor::module_options {

KnobChanges changed_knobs(const std::vector<std::optional<float>>& before,
                          const std::vector<std::optional<float>>& after) {
    KnobChanges out;
    const std::size_t n = std::min(before.size(), after.size());
    for (std::size_t i = 0; i < n; ++i) {
        if (!after[i])
            continue;
        // From 0.2, none, 0.5 to 0.2, 0.7, none, only knob 1 is listed, with 0.7. NaN isn't equal
        // to itself, so it counts as changed.
        if (!before[i] || !(*before[i] == *after[i]))
            out.emplace_back(i, *after[i]);
    }
    return out;
}

} // namespace kelplugin::editor::module_options
