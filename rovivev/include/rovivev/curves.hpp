#pragma once

// The quantities behind legacy knob values (0..127): gains, times in seconds
// and one-pole smoothing coefficients. Pure functions, safe on any thread.

namespace rovivev::curves {

// Level curve: 0 at 0, 0.25 at 24, 1 at 64, 2 at 96, 4 at 127.
float lev_amp_gain(float x);

// Envelope segment time: 0.0005 s at 0 up to 45 s at 127.
float segment_time(float x);

// Gate attack time: 0.25 ms at 0 up to 0.1 s at 127.
float gate_attack_time(float x);

// Gate release time: 0.5 ms at 0 up to 1 s at 127.
float gate_release_time(float x);

// Per-sample coefficients 1 - exp(-1/(tau * rate)) of a one-pole smoother.
double follow_attack_rate(float x, float rate);
double follow_release_rate(float x, float rate);
double compress_attack_rate(float x, float rate);
double compress_release_rate(float x, float rate);

} // namespace rovivev::curves
