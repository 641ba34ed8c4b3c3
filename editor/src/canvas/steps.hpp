#pragma once

// Step-like controls (selectors, step buttons, mode buttons): how many
// positions a parameter has, where its value stands, what each position is
// called and where a click moves it.

#include "rovivev/spec/spec.hpp"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace kelplugin::editor::canvas {

// round(max − min) + 1, at least 1 (a range that is negative or not a number
// still has its one position).
std::size_t positions(const rovivev::spec::ParamSpec& param);
// round(value − min), within 0 .. n − 1.
std::size_t position(const rovivev::spec::ParamSpec& param, float value, std::size_t n);
// The choice label of the position, else the position + 1.
std::string position_label(const rovivev::spec::ParamSpec& param, std::size_t i);
// One position on, or back with Shift, wrapping; a count of 0 counts as 1.
std::size_t stepped(std::size_t i, std::size_t count, bool back);
// The value of a position: min + i, limited to max.
float position_value(const rovivev::spec::ParamSpec& param, std::size_t i);

// What a row of step buttons shows at position i of `count`: the choice
// label; without one, a dot lit on the second of exactly two positions, else
// the position + 1.
struct StepFace {
    std::string label;
    bool selected = false;
    bool operator==(const StepFace&) const = default;
};
StepFace step_face(const rovivev::spec::ParamSpec& param, std::size_t i, std::size_t count);

// A mode's value: the module's, else the spec's default, within its count.
std::size_t mode_value(std::span<const std::uint8_t> modes, const rovivev::spec::ModeSpec& mode,
                       std::size_t index, std::size_t count);

} // namespace kelplugin::editor::canvas
