#pragma once

// Carrying out one edit action on a working copy of the patch.

#include "kelplugin/editor/patch/action.hpp"
#include "kelplugin/shared.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kelplugin::editor::patch {

// What an action did: whether it counts as an edit, a message to show, and
// what the view takes over when it is an edit.
struct Outcome {
    bool edit = false;
    std::optional<std::string> message; // shown whether or not it is an edit
    std::optional<std::vector<std::uint32_t>> selection;
    std::optional<std::optional<std::uint32_t>> focused;
    std::optional<Area> current_area;
    bool close_add_menu = false;
    std::optional<std::uint64_t> moved_cable;
    std::optional<std::uint64_t> dropped_cables; // by a swap
    std::optional<std::uint32_t> follow;         // a module whose text its module set
};

// Applies every kind but Arrange, LearnTarget, Undo and Redo to `next`, a
// copy of the view's patch. `variation` is the shown variation.
Outcome operate(rovivev::patch::Patch& next, Action::Kind& kind, std::uint64_t variation,
                Shared& shared);

// Whether the action needs a new engine, decided on the patch before it.
bool wants_rebuild(const rovivev::patch::Patch& patch, const Action::Kind& kind);

} // namespace kelplugin::editor::patch
