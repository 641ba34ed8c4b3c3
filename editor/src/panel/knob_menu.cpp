/*
 * Fills the context menu of a knob with its cables, the macros that turn it, the macros still free
 * for it, and MIDI learn. The choices are queued as actions and the patch is only read. macro_menu
 * draws the sections in order, gathers whether the pointer is on one of its widgets or a sub-menu
 * is open, and decides at the end whether the menu closes. A macro range being dragged stays in
 * the gui memory until the slider is released.
 */
#include "kelplugin/editor/patch/knob_menu.hpp"
#include "kelplugin/editor/values.hpp"
#include "kelplugin/patch_info.hpp"

#include "kelvane_ui/theme/active.hpp"

#include <algorithm>

namespace kelplugin::editor::patch {

namespace {

using kelvane_ui::theme::color;
using kelvane_ui::theme::Role;
using rovivev::patch::ParamRef;

constexpr float drag_threshold = 6.0f;

// A primary click (not the end of a drag) that ended this frame.
bool clicked_now(const gui::InputState& input) {
    const auto& p = input.pointer;
    if (!p.went_up(gui::PointerButton::primary) || !p.pos || !p.press_origin)
        return false;
    // A release up to 6 points from where the press began still counts as a click; further away it
    // was a drag.
    return (*p.pos - *p.press_origin).length() <= drag_threshold;
}

gui::Id range_key(std::uint32_t module, std::uint64_t index, std::uint64_t macro) {
    return gui::Id("macro-range").with(std::uint64_t{module}).with(index).with(macro);
}

} // namespace

// Lists, in rising order, the macros that have no span on this knob yet, so a macro can't be
// offered twice.
std::vector<std::uint8_t> free_macros(std::span<const rovivev::patch::KnobSpan> morphs) {
    std::vector<std::uint8_t> free;
    for (std::uint8_t m = 0; m < macro_count; ++m)
        if (std::none_of(morphs.begin(), morphs.end(), [&](const auto& s) { return s.knob == m; }))
            free.push_back(m);
    return free;
}

void macro_menu(const gui::Response& knob, std::uint32_t module, std::uint64_t index,
                const rovivev::spec::ParamSpec& param, const rovivev::patch::Patch& patch,
                std::uint64_t variation, std::vector<Action>& actions) {
    knob.context_menu([&](gui::Ui& menu) {
        const rovivev::patch::ModuleInst* inst = patch.find(module);
        if (inst == nullptr)
            return;
        // The value set in this variation, or the default when there is none; what the macros add
        // is not included.
        const float value = patch.param(variation, module, index).value_or(param.default_);
        const auto names = macro_names(patch);
        auto name_of = [&](std::uint64_t m) {
            return m < names.size() ? names[m] : "Macro " + std::to_string(m + 1);
        };
        auto text_of = [&](float v) {
            return values::value_text(*inst, patch, variation, index, param, v);
        };
        // The list may already hold actions from other controls, so only entries from here on
        // count as picks in this menu.
        const std::size_t before = actions.size();
        bool sub_open = false;
        gui::Memory& memory = menu.ctx().memory();

        menu.label(std::string(param.name) + ": " + text_of(value), color(Role::label), 13);
        // A click into one of the menu's own sliders or fields keeps it open.
        bool on_widget = cables_into_menu(menu, patch, {module, true, index}, actions);

        const auto morphs = patch.morphs_of(variation, module, index);
        for (const auto& morph : morphs) {
            menu.separator();
            const gui::Id key = range_key(module, index, morph.knob);
            // A pending range from a drag wins over the stored span, so the label and slider
            // follow the hand before the patch changes.
            float range = memory.get_temp<float>(key).value_or(morph.span);
            menu.label(name_of(morph.knob) + " turns it to " +
                       text_of(std::clamp(value + range, param.min, param.max)));
            // The limits keep value plus range inside the parameter: value 40 in a range from 0 to
            // 127 allows -40 to +87.
            const gui::Response slider = menu.menu_slider(
                key.with("slider"), range, param.min - value, param.max - value, true);
            on_widget = on_widget || slider.hovered;
            if (slider.pressed)
                memory.insert_temp<float>(key, range);
            // The action is queued once on release, or at once for a change made without pressing.
            if (slider.drag_stopped || (slider.changed && !slider.pressed)) {
                memory.remove<float>(key);
                actions.push_back(Action::MorphRange{static_cast<std::uint8_t>(morph.knob), module,
                                                     index, range});
            }
            if (menu.menu_button("Take it off " + name_of(morph.knob)).clicked) {
                actions.push_back(
                    Action::RemoveMorph{static_cast<std::uint8_t>(morph.knob), module, index});
                menu.close_menu();
            }
        }

        menu.separator();
        // While the sub-menu is open, a click must not close this menu, so its state is kept for
        // the check at the end.
        sub_open |= menu.submenu("Put it on a macro", [&](gui::Ui& sub) {
            for (const std::uint8_t m : free_macros(morphs)) {
                if (sub.menu_button(name_of(m)).clicked) {
                    actions.push_back(Action::OntoMacro{module, index, m});
                    sub.close_menu();
                }
            }
        });

        menu.separator();
        const ParamRef target = ParamRef::module(module, index);
        const auto cc = patch.controller_of(target);
        if (cc)
            menu.label("MIDI CC " + std::to_string(*cc) + " turns it", color(Role::muted), 13);
        const gui::Response learn = menu.menu_button("MIDI learn");
        learn.on_hover_text("Then move a controller: it turns this knob from then on");
        if (learn.clicked)
            actions.push_back(Action::LearnTarget{target});
        if (cc && menu.menu_button("Forget MIDI CC " + std::to_string(*cc)).clicked)
            actions.push_back(Action::Forget{target});

        // A pick that made an action, Escape, or a click while no sub-menu is
        // open ends the menu, unless the click went to one of its widgets.
        const gui::InputState& input = menu.input();
        const bool picked =
            std::any_of(actions.begin() + static_cast<std::ptrdiff_t>(before), actions.end(),
                        [](const Action& a) {
                            // Slider edits keep the menu open.
                            return !std::holds_alternative<Action::Amount>(a.kind) &&
                                   !std::holds_alternative<Action::MorphRange>(a.kind);
                        });
        // Picks and Escape close the menu even over a widget; only the plain click depends on
        // sub_open and on_widget.
        if (picked || input.key_pressed(gui::Key::Escape) ||
            (!sub_open && !on_widget && clicked_now(input)))
            menu.close_menu();
    });
}

} // namespace kelplugin::editor::patch
