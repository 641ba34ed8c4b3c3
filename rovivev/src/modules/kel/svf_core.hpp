#pragma once

// One step of the trapezoidal (zero-delay-feedback) state-variable filter that
// the SVF, the resonator's modes and the vocoder's bands share. The caller
// keeps the two integrator states and updates them after the step.

namespace rovivev::modules::kel {

struct SvfCoefs {
    float a1 = 1.0f;
    float a2 = 0.0f;
    float a3 = 0.0f;

    // For g = tan(pi f / rate) and damping k.
    static SvfCoefs of(float g, float k) {
        const float a1 = 1.0f / (1.0f + g * (g + k));
        return {a1, g * a1, g * g * a1};
    }
};

struct SvfStep {
    float bp;
    float lp;
};

inline SvfStep svf_step(const SvfCoefs& c, float x, float ic1, float ic2) {
    const float d = x - ic2;
    return {c.a1 * ic1 + c.a2 * d, ic2 + c.a2 * ic1 + c.a3 * d};
}

} // namespace rovivev::modules::kel
