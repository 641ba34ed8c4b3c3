#pragma once

// Runs of doubles through the engine's own sine, cosine and exp2: four at a
// time where the processor has AVX2 (chosen at run time), two elsewhere, and
// each value the bits of the one-at-a-time function, also beyond its reach.

#include <cstddef>

namespace rovivev::modules::common {

// s[i] = sine_of_turns(u[i]) for i < n.
void sines_of_turns(const double* u, double* s, std::size_t n);
// c[i] = cosine_of_turns(u[i]) for i < n.
void cosines_of_turns(const double* u, double* c, std::size_t n);
// y[i] = exp2(x[i]) (the engine's) for i < n.
void exp2s(const double* x, double* y, std::size_t n);

} // namespace rovivev::modules::common
