#pragma once

// Knob and port rows for hand-made specs in the panel tests, and the
// catalogue's spec of a kind.

#include "rovivev/manifest.hpp"
#include "rovivev/spec/spec.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <string_view>

namespace panel_specs {

using rovivev::spec::ParamSpec;
using rovivev::spec::PortSpec;

constexpr ParamSpec knob(std::string_view name) {
    return {.name = name, .min = 0.0f, .max = 1.0f};
}

constexpr ParamSpec stepped(std::string_view name, float max) {
    return {.name = name, .min = 0.0f, .max = max, .scaling = rovivev::spec::Scaling::stepped};
}

constexpr PortSpec audio(std::string_view name) {
    return {.name = name, .signal = rovivev::spec::audio};
}

constexpr PortSpec control(std::string_view name) {
    return {.name = name, .signal = rovivev::spec::control};
}

// A control input beside knob `knob`.
constexpr PortSpec beside(std::string_view name, std::uint8_t knob) {
    return {.name = name, .signal = rovivev::spec::control, .knob = knob};
}

inline const rovivev::spec::Spec& catalogue(std::string_view kind) {
    const rovivev::spec::Spec* s = rovivev::manifest::built_in(kind);
    EXPECT_NE(s, nullptr) << kind;
    return *s;
}

} // namespace panel_specs
