/*
 * Adds a section to a knob's or input's menu for each cable that ends there, with a slider, a
 * number field and a remove button. The patch is only read: edits leave as entries in the actions
 * list, which name a cable by its index in patch.cables. An amount being dragged is kept in the
 * gui memory from frame to frame until the slider is let go.
 */
#include "kelplugin/editor/patch/cables.hpp"
#include "kelplugin/editor/patch/knob_menu.hpp"
#include "kelplugin/text.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>

namespace kelplugin::editor::patch {

// Shows a factor as a signed whole percentage: 0.5 gives "+50 %" and -0.25 gives "-25 %".
std::string amount_text(float amount) {
    char buffer[48];
    std::snprintf(buffer, sizeof buffer, "%+.0f %%", static_cast<double>(amount) * 100.0);
    return buffer;
}

// Undoes amount_text, with the percent sign optional: "+50 %" is cut down to "50" and gives 0.5.
// Empty text, or anything left after the number, gives no value.
std::optional<float> read_amount(std::string_view typed) {
    std::string_view s = text::trim(typed);
    while (s.ends_with('%'))
        s.remove_suffix(1);
    s = text::trim(s);
    std::string number(s);
    // A typographic minus reads as a minus; from_chars takes no plus sign.
    if (number.starts_with("\u2212"))
        number.replace(0, 3, "-");
    else if (number.starts_with('+'))
        number.erase(0, 1);
    if (number.empty() || number[0] == '+')
        return std::nullopt;
    double value = 0;
    const auto [end, ec] = std::from_chars(number.data(), number.data() + number.size(), value);
    // from_chars also accepts "inf" and "nan", so the finite check has to be separate.
    if (ec != std::errc() || end != number.data() + number.size() || !std::isfinite(value))
        return std::nullopt;
    return static_cast<float>(value / 100.0);
}

namespace {

// Whole percents within 400 % either way: 0.126 becomes 0.13 and 5 becomes 4.
float rounded_amount(float value) {
    return std::clamp(std::round(value * 100.0f) / 100.0f, -4.0f, 4.0f);
}

// The index alone would pass a pending amount on to whichever cable takes that index after a
// removal, so the ends are part of the key.
gui::Id amount_key(std::uint64_t index, const rovivev::patch::CableSpec& c) {
    return gui::Id("cable-amount")
        .with(index)
        .with(std::uint64_t{c.from})
        .with(c.from_port)
        .with(std::uint64_t{c.to});
}

} // namespace

// Returns true while the pointer is over a slider or field, or a field has focus; macro_menu uses
// this to stay open.
bool cables_into_menu(gui::Ui& menu, const rovivev::patch::Patch& patch, const CableTarget& target,
                      std::vector<Action>& actions) {
    bool held = false;
    const rovivev::patch::Destination to =
        target.knob ? rovivev::patch::Destination::to_knob(target.index)
                    : rovivev::patch::Destination::to_input(target.index);
    gui::Memory& memory = menu.ctx().memory();
    for (const std::uint64_t c : cables_into(patch.cables, target.module, to)) {
        const rovivev::patch::CableSpec& cable = patch.cables[c];
        menu.separator();
        menu.label("Cable from " + cable_name(patch, cable, target.module));
        const gui::Id key = amount_key(c, cable);
        float a = memory.get_temp<float>(key).value_or(cable.amount);
        const gui::Response slider = menu.menu_slider(key.with("slider"), a, -1.0f, 1.0f, false);
        bool typed = false;
        const gui::Response field =
            menu.menu_number(key.with("number"), amount_text(a), [&](std::string_view text) {
                if (auto read = read_amount(text)) {
                    a = *read;
                    typed = true;
                }
            });
        held = held || slider.hovered || field.hovered || field.has_focus;
        slider.on_hover_text(
            target.knob ? "How far the cable turns the knob: at 100 %, 10 V turn it its whole way "
                          "(up to 400 %)"
                        : "How much of the cable's signal comes in: 100 % is all of it, below 0 "
                          "turns it round (up to 400 %)");
        const float amount = rounded_amount(a);
        if (slider.pressed) {
            if (slider.changed)
                actions.push_back(Action::Amount{c, amount, false});
            memory.insert_temp<float>(key, amount);
        }
        // Runs after the insert above, so the pending amount is gone once the edit is final. The
        // last field of the action is true here and false for steps during a drag.
        if (slider.drag_stopped || (slider.changed && !slider.pressed) || typed) {
            memory.remove<float>(key);
            actions.push_back(Action::Amount{c, amount, true});
        }
        if (menu.menu_button("Remove the cable").clicked) {
            actions.push_back(Action::RemoveCables{{c}});
            menu.close_menu();
        }
    }
    return held;
}

} // namespace kelplugin::editor::patch
