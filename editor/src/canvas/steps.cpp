/*
 * Converts between a parameter's float range and whole steps one unit apart. The count from
 * positions bounds position and stepped, and position_value leads from a step back to a value.
 * Labels fall back to numbers counted from 1 where the parameter names no choice.
 */
#include "steps.hpp"

#include <algorithm>
#include <cmath>

namespace kelplugin::editor::canvas {

std::size_t positions(const rovivev::spec::ParamSpec& param) {
    const float span = std::round(param.max - param.min);
    // The negated test also catches a NaN span, for which every comparison is false.
    if (!(span >= 0.0f))
        return 1;
    // Far beyond anything a panel can show; keeps the conversion defined.
    return static_cast<std::size_t>(std::min(span, 1.0e9f)) + 1;
}

std::size_t position(const rovivev::spec::ParamSpec& param, float value, std::size_t n) {
    const float at = std::round(value - param.min);
    const float last = static_cast<float>(std::max<std::size_t>(n, 1) - 1);
    // A NaN value lands here too, before the cast to an unsigned type.
    if (!(at > 0.0f))
        return 0;
    return static_cast<std::size_t>(std::min(at, last));
}

std::string position_label(const rovivev::spec::ParamSpec& param, std::size_t i) {
    if (i < param.choices.size())
        return std::string(param.choices[i]);
    return std::to_string(i + 1);
}

std::size_t stepped(std::size_t i, std::size_t count, bool back) {
    const std::size_t n = std::max<std::size_t>(count, 1);
    // Adding n before subtracting keeps the unsigned sum from going below zero: back from 0 of 4
    // is (0 + 4 - 1) % 4 = 3.
    return back ? (i + n - 1) % n : (i + 1) % n;
}

float position_value(const rovivev::spec::ParamSpec& param, std::size_t i) {
    return std::min(param.min + static_cast<float>(i), param.max);
}

StepFace step_face(const rovivev::spec::ParamSpec& param, std::size_t i, std::size_t count) {
    if (i < param.choices.size())
        return {std::string(param.choices[i]), false};
    if (count == 2)
        return {"", i == 1};
    return {std::to_string(i + 1), false};
}

std::size_t mode_value(std::span<const std::uint8_t> modes, const rovivev::spec::ModeSpec& mode,
                       std::size_t index, std::size_t count) {
    const std::size_t value = index < modes.size() ? modes[index] : mode.default_;
    return std::min(value, std::max<std::size_t>(count, 1) - 1);
}

} // namespace kelplugin::editor::canvas
