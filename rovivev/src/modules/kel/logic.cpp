/*
 * Steps one Schmitt trigger per input and writes four boolean combinations of their states as gate
 * volts; NOT looks at the first input alone.
 */
#include "modules/kel/logic.hpp"

namespace rovivev::modules::kel::logic {

void Logic::tick(std::span<const float> in, std::span<float> out, const Context& /*ctx*/) {
    a_.step(in[0]);
    b_.step(in[1]);
    const bool a = a_.high;
    const bool b = b_.high;
    out[0] = gate_volts(a && b);
    out[1] = gate_volts(a || b);
    out[2] = gate_volts(a != b);
    out[3] = gate_volts(!a);
}

} // namespace rovivev::modules::kel::logic
