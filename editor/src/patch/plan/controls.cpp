#include "kelplugin/editor/patch/controls.hpp"

#include "rovivev/numeric.hpp"

#include <string_view>

namespace kelplugin::editor::patch {

namespace {

using rovivev::spec::ParamSpec;
using rovivev::spec::Scaling;
using rovivev::spec::Spec;

// The sequencer's first 48 knobs are its steps, gates and ratchets.
constexpr std::string_view sequencer = "kel/Seq";
constexpr std::size_t sequencer_steps = 48;

constexpr unsigned max_step_buttons = 8;

// Whether a stepped knob of this spec may show as a row of buttons: knobs
// with a legacy read-out always may, modern knobs only on script and
// compiled modules.
bool may_step(const Spec& spec) {
    return spec.legacy || spec.kind.starts_with("faust/") || spec.kind.starts_with("native/");
}

PanelControl knob_control(const Spec& spec, const ParamSpec& p, std::uint64_t index) {
    if (p.scaling == Scaling::stepped && may_step(spec)) {
        double n = rovivev::numeric::round_half_away(static_cast<double>(p.max) - p.min) + 1.0;
        if (n >= 1.0 && n <= max_step_buttons)
            return {PanelControl::Steps, static_cast<std::uint8_t>(n), index};
    }
    return {PanelControl::Knob, 0, index};
}

} // namespace

std::vector<PanelControl> controls(const Spec& spec) {
    std::vector<PanelControl> out;
    std::size_t first = spec.kind == sequencer ? sequencer_steps : 0;
    for (std::size_t i = first; i < spec.params.size(); ++i)
        if (!spec.hidden(i))
            out.push_back(knob_control(spec, spec.params[i], i));
    for (std::size_t i = 0; i < spec.modes.size(); ++i) {
        std::uint8_t count = spec.modes[i].count == 0 ? 1 : spec.modes[i].count;
        out.push_back({PanelControl::Mode, count, i});
    }
    return out;
}

} // namespace kelplugin::editor::patch
