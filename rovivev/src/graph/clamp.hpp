#pragma once

// Clamps that give a defined answer for NaN.

namespace rovivev::graph {

// lo..hi; NaN gives `nan_value`.
inline float clamp_or(float v, float lo, float hi, float nan_value) {
    if (v != v)
        return nan_value;
    return v < lo ? lo : (v > hi ? hi : v);
}

// A cable amount: -4..4, NaN counts as 0.
inline float clamp_amount(float a) {
    return clamp_or(a, -4.0f, 4.0f, 0.0f);
}

} // namespace rovivev::graph
