/*
 * Builds and runs the context menu of a macro knob: its name, the knobs it moves and how far, and
 * its MIDI controller. The rows are computed afresh from the patch each time the menu is drawn,
 * while half-finished edits live in the context's temporary memory under ids made from the macro
 * and target. Nothing here changes the patch; a finished choice goes into one optional result for
 * the caller to apply.
 */
#include "kelplugin/editor/play.hpp"

#include "kelplugin/editor/patch/titles.hpp"
#include "kelplugin/editor/values.hpp"
#include "kelplugin/text.hpp"
#include "kelvane_ui/theme/active.hpp"

#include <algorithm>
#include <cmath>

namespace kelplugin::editor::patch {

// Lists what macro k moves in variation vi, with display text for both ends of the travel. Targets
// whose module, spec or parameter cannot be found are left out, so there can be fewer rows than
// the patch has targets.
std::vector<MacroTarget> macro_targets(const rovivev::patch::Patch& patch, std::uint64_t vi,
                                       std::uint8_t k) {
    std::vector<MacroTarget> rows;
    for (const rovivev::patch::MacroTarget& t : patch.macro_targets(vi, k)) {
        const rovivev::patch::ModuleInst* module = patch.find(t.module);
        const rovivev::spec::Spec* spec = module ? patch.spec_of(*module) : nullptr;
        if (spec == nullptr || t.param >= spec->params.size())
            continue;
        const rovivev::spec::ParamSpec& knob = spec->params[t.param];
        const float value = patch.param(vi, t.module, t.param).value_or(knob.default_);
        // Only the displayed end is held to the knob's limits. For a knob from 0 to 127 at 100
        // with a span of 60, the row reads 100 to 127 but still carries 60 as its range.
        const float reached = std::clamp(value + t.span, knob.min, knob.max);
        const std::string module_name =
            module->name.empty() ? std::string(short_name(module->kind)) : module->name;
        // The target's span becomes the row's range, and the row's own span is the knob's full
        // width, which later bounds the range slider.
        rows.push_back({module_name + " · " + std::string(knob.name),
                        values::value_text(*module, patch, vi, t.param, knob, value),
                        values::value_text(*module, patch, vi, t.param, knob, reached), t.param,
                        t.module, t.span, knob.max - knob.min});
    }
    return rows;
}

} // namespace kelplugin::editor::patch

namespace kelplugin::editor::play {

using kelvane_ui::theme::Role;
namespace theme = kelvane_ui::theme;

// Turns the one-based parameter into an index: anything below 2 gives 0, and 3.0 gives 2. An index
// past the last variation, or a patch with none, falls back to the active one.
std::uint64_t menu_variation(double variation_param, const rovivev::patch::Patch& patch) {
    std::uint64_t vi = variation_param < 2 ? 0 : static_cast<std::uint64_t>(variation_param) - 1;
    const std::uint64_t count = patch.variations.size();
    if (count == 0 || vi > count - 1)
        vi = patch.active_variation;
    return vi;
}

namespace {

std::string reach_of(const patch::MacroTarget& row) {
    return row.from + " → " + row.to;
}

} // namespace

// The default label typed back in counts as no name: for k = 2, " Macro 3 " gives an empty string.
// Other text is returned with its spaces kept.
std::string typed_name(std::string_view text, std::uint8_t k) {
    if (kelplugin::text::trim(text) == "Macro " + std::to_string(k + 1))
        return {};
    return std::string(text);
}

// Runs once per frame while the menu is open. Edits reach chosen when they are finished, not on
// each keystroke or drag step.
void macro_menu(gui::Ui& menu, std::uint8_t k, const std::string& shown,
                const std::optional<rovivev::patch::Patch>& patch, double variation_param,
                std::optional<MenuResult>& chosen) {
    auto& memory = menu.ctx().memory();
    const gui::FontId font = gui::FontId::proportional(13);
    const auto width = [&](std::string_view text) { return menu.ctx().text_size(text, font).x; };
    std::vector<patch::MacroTarget> rows;
    const std::uint64_t vi = patch ? menu_variation(variation_param, *patch) : 0;
    if (patch)
        rows = patch::macro_targets(*patch, vi, k);
    constexpr float range_width = 120;
    constexpr float remove_width = 24;
    constexpr float spacing = 8;
    // At least 300 wide, and wide enough for a target's row on one line while
    // that stays a menu's width; longer rows wrap.
    float widest = 300;
    // A name 150 wide and a reach 80 wide need 150 + 120 + 80 + 24 + 3 * 8 = 398, plus 1 of slack,
    // so 399. The sum must match the pieces laid out in the row loop below.
    for (const patch::MacroTarget& row : rows)
        widest = std::max(widest, std::ceil(width(row.name) + range_width + width(reach_of(row)) +
                                            remove_width + 3 * spacing) +
                                      1);
    menu.menu_min_width(std::min(widest, 560.0f));
    const gui::Id name_id = gui::Id("macro-name").with(k);
    menu.align_to_fields();
    menu.label("Name", theme::color(Role::label), 13);
    // Text being typed is kept between frames under name_id; without an entry there, the field
    // starts from the name shown.
    std::string buffer = memory.get_temp<std::string>(name_id).value_or(shown);
    menu.continue_row(200);
    const gui::Response field = menu.menu_text_edit(name_id, buffer, "", 200, false);
    if (field.changed)
        memory.insert_temp(name_id, buffer);
    // The typed text is dropped on leaving the field even when nothing changed, so the next edit
    // starts from the current name.
    if (field.lost_focus) {
        if (buffer != shown)
            chosen = patch::Action(patch::Action::MacroName{k, typed_name(buffer, k)});
        memory.remove<std::string>(name_id);
    }
    menu.separator();

    if (rows.empty())
        menu.label("It moves nothing yet.", theme::color(Role::muted), 13);
    // One row per target, wrapping where the menu ends.
    for (const patch::MacroTarget& row : rows) {
        menu.align_to_fields();
        menu.label(row.name, theme::color(Role::text), 13);
        // The module and knob are part of the id, so two targets of one macro do not share a
        // half-dragged value.
        const gui::Id range_id = gui::Id("macro-range").with(k).with(row.module).with(row.knob);
        float range = memory.get_temp<float>(range_id).value_or(row.range);
        menu.continue_row(range_width);
        // The range may be negative, which makes the macro turn the knob down. It goes up to the
        // knob's full width either way, at a speed of 1/200 of that width.
        const gui::Response slider =
            menu.drag_value(range_id, range, -row.span, row.span, row.span / 200.0f, range_width);
        slider.on_hover_text("How far the macro's full turn takes it");
        if (slider.changed)
            memory.insert_temp(range_id, range);
        // A drag, however long, ends in a single action, and none if the value is back where it
        // began. Dropping the stored value lets the next frame read the range from the patch
        // again.
        if (slider.drag_stopped || slider.lost_focus) {
            if (range != row.range)
                chosen = patch::Action(patch::Action::MorphRange{k, row.module, row.knob, range});
            memory.remove<float>(range_id);
        }
        const std::string reach = reach_of(row);
        menu.continue_row(width(reach));
        menu.label(reach, theme::color(Role::muted), 13);
        menu.continue_row(remove_width);
        const gui::Response remove =
            menu.small_button(gui::Id("macro-remove").with(row.module).with(row.knob), "×");
        remove.on_hover_text("Take it off the macro");
        if (remove.clicked)
            chosen = patch::Action(patch::Action::RemoveMorph{k, row.module, row.knob});
    }
    menu.separator();
    // Not a patch action: the play view answers it by opening the Patch view with this macro being
    // set.
    if (menu.menu_button("Set its ranges in the Patch view").clicked)
        chosen = SetRanges{k};
    menu.separator();
    const auto cc = patch ? patch->controller_of(rovivev::patch::ParamRef::macro(k)) : std::nullopt;
    if (cc)
        menu.label("MIDI CC " + std::to_string(*cc) + " turns it", theme::color(Role::muted), 13);
    const gui::Response learn = menu.menu_button("MIDI learn");
    learn.on_hover_text("Then move a controller: it turns this macro from then on");
    if (learn.clicked)
        chosen = patch::Action(patch::Action::LearnTarget{rovivev::patch::ParamRef::macro(k)});
    // The test on cc comes first, so the entry is drawn only when a controller is bound.
    if (cc && menu.menu_button("Forget MIDI CC " + std::to_string(*cc)).clicked)
        chosen = patch::Action(patch::Action::Forget{rovivev::patch::ParamRef::macro(k)});
}

} // namespace kelplugin::editor::play
