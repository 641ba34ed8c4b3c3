/*
 * Implements small rules of the patch records: grid placement, cables that end on a knob, and
 * names for enum values.
 */
#include "rovivev/patch/patch.hpp"

#include <algorithm>

namespace rovivev::patch {

// Limits both coordinates, then stores the column and row in pos. The exact unit goes into x only
// when it is not a multiple of units_per_column, since pos alone loses that remainder.
void ModuleInst::set_place(std::uint16_t unit, std::uint8_t row) {
    std::uint16_t u = std::min(unit, max_unit);
    std::uint8_t r = std::min(row, max_row);
    pos = std::array<std::uint8_t, 2>{static_cast<std::uint8_t>(u / units_per_column), r};
    if (u % units_per_column != 0)
        x = u;
    else
        x.reset();
}

// Prefers x, because pos is rounded down to a whole column. A module with neither is at unit 0.
std::uint16_t ModuleInst::unit() const {
    if (x)
        return *x;
    if (pos)
        return static_cast<std::uint16_t>((*pos)[0] * units_per_column);
    return 0;
}

namespace {

// Limits a cable amount to -4..4; not-a-number becomes 0.
float limit_amount(float a) {
    // Only not-a-number differs from itself. It must be caught here, as clamp would not replace
    // it.
    if (a != a)
        return 0.0f;
    return std::clamp(a, -4.0f, 4.0f);
}

} // namespace

// Uses the fixed knob_port as the port and puts the knob index in to_param, whose presence marks
// the cable as ending on a knob.
CableSpec CableSpec::to_knob(std::uint32_t from, std::uint64_t from_port, std::uint32_t to,
                             std::uint64_t knob, float amount) {
    CableSpec c;
    c.from = from;
    c.from_port = from_port;
    c.to = to;
    c.to_port = knob_port;
    c.to_param = knob;
    c.amount = limit_amount(amount);
    return c;
}

std::string_view to_string(VoiceMode mode) {
    switch (mode) {
    case VoiceMode::poly:
        return "poly";
    case VoiceMode::mono:
        return "mono";
    case VoiceMode::legato:
        return "legato";
    }
    // Reached only by a value outside the enumerators, such as one made by a cast.
    return "poly";
}

std::string_view to_string(Format format) {
    switch (format) {
    case Format::legacy:
        return "legacy";
    case Format::mixed:
        return "mixed";
    case Format::modern:
        return "modern";
    }
    return "modern";
}

} // namespace rovivev::patch
