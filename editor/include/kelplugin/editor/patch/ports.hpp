#pragma once

// The panel of one placed module: where its jacks and knobs are and how tall
// it is. A compiled module's own panel comes first, then a legacy module's
// fixed panel, and every other panel is planned from the module's spec.

#include "kelplugin/editor/icons.hpp"
#include "kelplugin/editor/own_panels.hpp"
#include "kelplugin/editor/panels.hpp"
#include "kelplugin/editor/patch/plan.hpp"
#include "rovivev/composite/composite.hpp"
#include "rovivev/patch/patch.hpp"

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace kelplugin::editor::patch {

// The signal of a port of a module without a spec.
inline constexpr std::uint8_t unknown_signal = 3;

struct Port {
    std::string name;
    std::uint8_t signal = 0; // audio, control, logic, or unknown_signal
    bool operator==(const Port&) const = default;
};

// A knob's rectangle on its panel, and whether a jack sits on it.
struct PanelKnob {
    Rect rect;
    std::uint64_t param = 0;
    bool jack = false;
    bool operator==(const PanelKnob&) const = default;
};

struct Ports {
    std::vector<Port> inputs;
    std::vector<Port> outputs;
    std::vector<Place> input_places;
    std::vector<Place> output_places;
    std::vector<PanelKnob> knobs;
    std::optional<Plan> plan; // for planned panels only
    std::shared_ptr<const own_panels::OwnPanel> own;
    float jack_radius = patch::jack_radius;
};

// The module's jacks and knobs on its panel.
Ports ports(const rovivev::patch::Patch& patch, const rovivev::patch::ModuleInst& module);

// The plan of a module, following its composite definition's own arrangement
// when it has one.
Plan plan_of(std::span<const rovivev::composite::CompositeDef> composites,
             const rovivev::patch::ModuleInst& module, const rovivev::spec::Spec& spec);

// Knob rectangles of each kind of panel; a knob carries the jack flag when an
// input sits on exactly its rectangle.
std::vector<PanelKnob> knobs_of(const rovivev::spec::Spec& spec, const own_panels::OwnPanel& own,
                                std::span<const Place> inputs);
std::vector<PanelKnob> knobs_of(const rovivev::spec::Spec& spec, const panels::Panel& legacy,
                                std::span<const Place> inputs);
std::vector<PanelKnob> knobs_of(const rovivev::spec::Spec& spec, const Plan& plan,
                                std::span<const Place> inputs);

// The size of a legacy knob of this style.
Point legacy_knob_size(std::uint8_t style);

// The height of the module's panel in pixels at zoom 1.
float height_of(const rovivev::patch::Patch& patch, const rovivev::patch::ModuleInst& module);

} // namespace kelplugin::editor::patch
