/*
 * Finds the text shown for a knob's value. value_text tries the sources in order: the inner knob
 * of a composite, the panel's own display, the list of choices, and last the plain number with its
 * unit. composite_text calls value_text again on the inner module, so a composite within a
 * composite resolves the same way. show_text turns the value and the settings it depends on into
 * bytes for the display formatter.
 */
#include "kelplugin/editor/values.hpp"

#include <algorithm>
#include <cmath>
#include <string>

namespace kelplugin::editor::values {

namespace {

using rovivev::patch::ModuleInst;
using rovivev::patch::Patch;

// A value rounded and kept within 0..255; a value that is not a number is 0.
std::uint8_t byte_of(float value) {
    if (!(value == value))
        return 0;
    return static_cast<std::uint8_t>(std::clamp(std::round(value), 0.0f, 255.0f));
}

// Numbers below mode_dependency name a knob, the rest a mode counted from that offset. Either way
// the value set in the patch or module comes first, then the default of the spec, then 0, so a
// missing spec is no error.
std::uint8_t dependency(const ModuleInst& module, const Patch& patch, std::uint64_t variation,
                        std::uint8_t b) {
    const rovivev::spec::Spec* spec = patch.spec_of(module);
    if (b < panels::mode_dependency) {
        if (auto v = patch.param(variation, module.id, b))
            return byte_of(*v);
        if (spec != nullptr && b < spec->params.size())
            return byte_of(spec->params[b].default_);
        return 0;
    }
    const std::size_t selector = b - panels::mode_dependency;
    if (selector < module.modes.size())
        return module.modes[selector];
    if (spec != nullptr && selector < spec->modes.size())
        return spec->modes[selector].default_;
    return 0;
}

// The number at the precision its size calls for, then the unit.
std::string scaled(double v, std::string_view unit) {
    const double a = std::abs(v);
    // Aims at three digits: 5.5 gives "5.50", 55 gives "55.0" and 550 gives "550". The size is
    // judged before rounding, so 9.999 prints as "10.00".
    return C(v).fixed(a >= 100.0 ? 0 : a >= 10.0 ? 1 : 2) + std::string(unit);
}

// The exported knob's text: the inner module's knob in a scratch patch that
// holds the definition's modules with this instance's values.
std::optional<std::string> composite_text(const ModuleInst& module, const Patch& patch,
                                          std::uint64_t variation, std::uint64_t knob,
                                          float value) {
    const rovivev::composite::CompositeDef* def = patch.composite(module.kind);
    // An empty answer means that this isn't a composite or the knob isn't exported, and value_text
    // goes on with its other sources.
    if (def == nullptr || knob >= def->params.size())
        return std::nullopt;
    Patch scratch;
    scratch.modules = def->modules;
    // The nested definitions must come along, or a composite inside this one couldn't be found
    // when value_text runs on the scratch patch.
    scratch.composites = def->composites;
    // Values are written under variation 0, the one value_text is given below, whichever variation
    // they came from. Knobs without a value in the patch keep what the definition holds.
    for (std::size_t i = 0; i < def->params.size(); ++i)
        if (auto v = patch.param(variation, module.id, i))
            scratch.set_param(0, def->params[i].module, def->params[i].index, *v);
    for (std::size_t i = 0; i < def->modes.size() && i < module.modes.size(); ++i)
        scratch.set_mode(def->modes[i].module, def->modes[i].index, module.modes[i]);
    const rovivev::composite::Control& target = def->params[knob];
    const ModuleInst* inner = scratch.find(target.module);
    if (inner == nullptr)
        return std::nullopt;
    const rovivev::spec::Spec* spec = scratch.spec_of(*inner);
    if (spec == nullptr || target.index >= spec->params.size())
        return std::nullopt;
    // The value is passed on by itself, so the text follows the caller's value even where the
    // patch stores another.
    return value_text(*inner, scratch, 0, target.index, spec->params[target.index], value);
}

} // namespace

std::string show_text(const ModuleInst& module, const Patch& patch, std::uint64_t variation,
                      const panels::Display& display, float value) {
    // Room for two dependencies; further ones are dropped, and the formatter sees just as many
    // bytes as were filled.
    std::array<std::uint8_t, 2> bytes{};
    const auto deps = display.dependencies();
    for (std::size_t i = 0; i < deps.size() && i < bytes.size(); ++i)
        bytes[i] = dependency(module, patch, variation, deps[i]);
    return text(display.kind, byte_of(value),
                std::span<const std::uint8_t>(bytes.data(), std::min(deps.size(), bytes.size())));
}

std::string value_text(const ModuleInst& module, const Patch& patch, std::uint64_t variation,
                       std::uint64_t knob, const rovivev::spec::ParamSpec& param, float value) {
    if (auto inner = composite_text(module, patch, variation, knob, value))
        return *std::move(inner);

    if (module.type_id)
        if (const panels::Panel* p = panels::panel(*module.type_id);
            p != nullptr && knob < p->displays.size() &&
            p->displays[knob].kind != panels::no_display)
            return show_text(module, patch, variation, p->displays[knob], value);

    if (!param.choices.empty()) {
        // The index counts from the lowest value: with a minimum of 1, a value of 3 picks choice
        // 2. Out-of-range values take the nearest end. Clamping leaves a NaN as it is and
        // converting that to an index is undefined, hence the test that falls back to 0.
        const float at = std::round(value - param.min);
        const float last = static_cast<float>(param.choices.size() - 1);
        const std::size_t i = at == at ? static_cast<std::size_t>(std::clamp(at, 0.0f, last)) : 0;
        return std::string(param.choices[i]);
    }

    // With any other mapping the value is shown as a bare whole number, without the unit.
    if (param.mapping.kind != rovivev::spec::Mapping::Kind::direct)
        return C(std::round(value)).fixed(0);

    // Small times and large frequencies change unit before scaled picks the decimals: 0.25 s gives
    // "250ms" and 1500 Hz gives "1.50kHz".
    if (param.unit == "s" && std::abs(value) < 1.0f)
        return scaled(static_cast<double>(value) * 1000.0, "ms");
    if (param.unit == "Hz" && std::abs(value) >= 1000.0f)
        return scaled(static_cast<double>(value) / 1000.0, "kHz");
    return scaled(value, param.unit);
}

} // namespace kelplugin::editor::values
