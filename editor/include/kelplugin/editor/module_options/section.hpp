#pragma once

// The native module's own entries at the foot of its context menu, for the
// canvas's module menu:
//
//   // inside the context menu of module m, `views` from the engine's lights
//   module_options::option_section(view, menu, m, lights->views(m.id), lists);
//
// Makes (or replaces) the view's Options for m, draws a separator and the
// entries when they offer anything, and turns a pick into edits: live kinds
// get it on the "module-menu" thread (answers come back through the view's
// frame), other kinds through the face, whose final difference becomes
// Action::SetText and knob turns in `lists`.

#include "kelplugin/editor/patch/view.hpp"

#include <cstdint>
#include <span>

namespace kelplugin::editor::module_options {

// Reserved below the entries' scroll area in a context menu.
inline constexpr float section_reserved = 230.0f;

void option_section(patch::PatchView& view, kelvane_ui::gui::Ui& menu,
                    const rovivev::patch::ModuleInst& module, std::span<const std::uint64_t> views,
                    patch::FrameLists& lists);

// The module with the knob values of the variation on screen, which the
// face is set up with.
rovivev::patch::ModuleInst as_shown(const rovivev::patch::Patch& patch,
                                    const rovivev::patch::ModuleInst& module,
                                    std::uint64_t variation);

// Turns one frame's pick into edits (what option_section does after drawing).
void handle_pick(patch::PatchView& view, const Pick& pick, patch::FrameLists& lists);

} // namespace kelplugin::editor::module_options
