/*
 * These modules work sample by sample and carry no signal history; only the gate types and the
 * comparator level are stored between ticks. Inputs become booleans by comparison, and
 * common::logic turns the result back into a signal level.
 */
#include "modules/logic/simple.hpp"

#include "modules/common/level_law.hpp"

#include <algorithm>
#include <cmath>

namespace rovivev::modules::logic {

using common::logic;

void Invert::tick(std::span<const float> in, std::span<float> out, const Context&) {
    out[0] = logic(in[0] <= 0.0f);
    out[1] = logic(in[1] <= 0.0f);
}

KEL_FRAMES_BY_TICK(Invert, 2, 2)

namespace gate {

bool gate(std::uint8_t type, bool a, bool b) {
    bool v = false;
    // The halved type picks the operation and an odd type inverts it: type 3 gives 3 / 2 = 1, OR,
    // and the remainder makes it NOR.
    switch (type / 2) {
    case 0:
        v = a && b;
        break;
    case 1:
        v = a || b;
        break;
    default:
        v = a != b;
        break;
    }
    return (type % 2) != 0 ? !v : v;
}

void Gate::set_mode(std::size_t mode, std::uint8_t value) {
    if (mode == 0)
        type1_ = std::min<std::uint8_t>(value, 5);
    else if (mode == 1)
        type2_ = std::min<std::uint8_t>(value, 5);
}

void Gate::tick(std::span<const float> in, std::span<float> out, const Context&) {
    out[0] = logic(gate(type1_, in[0] > 0.0f, in[1] > 0.0f));
    out[1] = logic(gate(type2_, in[2] > 0.0f, in[3] > 0.0f));
}

KEL_FRAMES_BY_TICK(Gate, 4, 2)

} // namespace gate

namespace compare {

void CompLev::set_param(std::size_t knob, float value) {
    if (knob != 0)
        return;
    float a = numeric::clamp(std::round(value), 0.0f, 127.0f);
    // Knob 0 gives -0.25, 64 gives 0 and 126 about 0.242. The top position is set just below 0.25,
    // so a logic high of 0.25 still passes.
    level_ = a >= 127.0f ? 0.24999988f : (a - 64.0f) / 256.0f;
}

void CompLev::tick(std::span<const float> in, std::span<float> out, const Context&) {
    out[0] = logic(in[0] >= level_);
}

KEL_FRAMES_BY_TICK(CompLev, 1, 1)

void CompSig::tick(std::span<const float> in, std::span<float> out, const Context&) {
    out[0] = logic(in[0] >= in[1]);
}

KEL_FRAMES_BY_TICK(CompSig, 2, 1)

} // namespace compare

} // namespace rovivev::modules::logic
