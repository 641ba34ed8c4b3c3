#pragma once

// Knob shapes shared by the legacy control families. All are constant
// expressions, so the rows built from them stay static data.

#include "rovivev/spec/spec.hpp"

#include <string_view>

namespace rovivev::spec::rows::legacy_knobs {

// A 0..127 knob that the module turns into a time, level or rate itself.
constexpr ParamSpec knob(std::string_view name, float default_, std::string_view unit = {}) {
    return {.name = name,
            .unit = unit,
            .min = 0.0f,
            .max = 127.0f,
            .default_ = default_,
            .mapping = Mapping::legacy(),
            .scaling = Scaling::linear};
}

// A 0..127 amount that reaches the module as value/128.
constexpr ParamSpec fraction(std::string_view name, float default_) {
    return {.name = name,
            .min = 0.0f,
            .max = 127.0f,
            .default_ = default_,
            .mapping = Mapping::fraction(),
            .scaling = Scaling::linear};
}

// A switch, button, selector or count: whole values 0..max.
constexpr ParamSpec selector(std::string_view name, float max, float default_) {
    return {.name = name,
            .min = 0.0f,
            .max = max,
            .default_ = default_,
            .mapping = Mapping::plain(),
            .scaling = Scaling::stepped};
}

} // namespace rovivev::spec::rows::legacy_knobs
