#pragma once

// The static spec rows of the compiled-in Faust kinds, as their constructors
// read them: input names for the key inputs and the knob defaults.

#include "modules/make.hpp"
#include "rovivev/spec/spec.hpp"
#include "rovivev/spec/table.hpp"

#include <array>
#include <cstddef>

namespace rovivev::modules::faust {

inline const spec::Spec& spec_at(std::size_t index) {
    return *spec::built_in_table()[index];
}

// The spec's knob defaults; knobs the spec does not have stay 0.
template <std::size_t N> std::array<float, N> default_knobs(const spec::Spec& s) {
    std::array<float, N> knobs{};
    for (std::size_t k = 0; k < N && k < s.params.size(); ++k)
        knobs[k] = s.params[k].default_;
    return knobs;
}

} // namespace rovivev::modules::faust
