/*
 * Turns knob positions from 0 to 127 into gains, times and per-sample smoothing coefficients.
 * Positions are limited first, then put through piecewise or fitted exponentials; the rate
 * functions also need the sample rate, as their result is the share of the remaining distance
 * covered in one sample.
 */
#include "rovivev/curves.hpp"

#include <cmath>

namespace rovivev::curves {

namespace {

// x limited to 0..127 (NaN gives 0).
double knob(float x) {
    // The inner fmax deals with NaN, as it returns its other argument, 0.
    return std::fmin(std::fmax(static_cast<double>(x), 0.0), 127.0);
}

// tau * rate is the time constant in samples: 100 samples give 1 - exp(-0.01), about 0.00995.
double coefficient(double tau, float rate) {
    return 1.0 - std::exp(-1.0 / (tau * static_cast<double>(rate)));
}

// tau0 * base^(x/127) with x at most 127 and not below 0.
double release_rate(float x, float rate, double tau0, double base) {
    return coefficient(tau0 * std::pow(base, knob(x) / 127.0), rate);
}

// As release_rate from 1 up; below 1 a linear blend from instant (1) at 0
// to the value at 1, whose time constant is tau1.
double attack_rate(float x, float rate, double tau0, double base, double tau1) {
    double v = x == x ? std::fmin(static_cast<double>(x), 127.0) : 0.0;
    if (v >= 1.0)
        return coefficient(tau0 * std::pow(base, v / 127.0), rate);
    return 1.0 - std::fmax(v, 0.0) * std::exp(-1.0 / (tau1 * static_cast<double>(rate)));
}

} // namespace

// The pieces meet at their joints: 0.25 at 24, 1 at 64 and 2 at 96, ending with 4 at 127.
float lev_amp_gain(float x) {
    double v = knob(x);
    double g;
    if (v <= 24.0)
        g = v / 96.0;
    else if (v <= 64.0)
        g = 0.25 * std::exp2((v - 24.0) / 20.0);
    else if (v <= 96.0)
        g = std::exp2((v - 64.0) / 32.0);
    else
        g = 2.0 * std::exp2((v - 96.0) / 31.0);
    return static_cast<float>(g);
}

// The factor (1 - a) * a is zero at both ends, so the polynomial bends the curve between fixed
// ends of about 0.0005 at 0 and 45 at 127.
float segment_time(float x) {
    double a = knob(x) / 127.0;
    double p =
        ((((16.2934814 * a - 59.0673386) * a + 91.1672296) * a - 81.1628629) * a + 49.7472975) * a -
        25.4909063;
    return static_cast<float>(
        std::exp(11.407564949312402 * a - 7.600902459542082 + (p * a + 13.870834) * (1.0 - a) * a));
}

float gate_attack_time(float x) {
    double v = knob(x);
    double a = v / 127.0;
    double q = (0.0138982767 * a - 0.0401267687) * a + 0.0465451081;
    return static_cast<float>(
        std::exp(2.00543399 * std::log(v + 6.7) - 12.1084717 + (q * a - 0.0322891638) * a));
}

float gate_release_time(float x) {
    double v = knob(x);
    double a = v / 127.0;
    double r = ((4.29830289 * a - 15.3163862) * a + 23.2509465) * a - 21.2095117;
    return static_cast<float>(
        std::exp(0.0280913677 * std::log(v + 0.6) - 7.58746604 + (r * a + 16.4299184) * a));
}

// The last constant equals 0.0001086 * 2000^(1/127), which makes the blend below 1 meet the power
// curve at 1. Change the three together.
double follow_attack_rate(float x, float rate) {
    return attack_rate(x, rate, 0.0001086, 2000.0, 0.00011529810977466983);
}

double follow_release_rate(float x, float rate) {
    return release_rate(x, rate, 0.00217, 300.7834101382488);
}

double compress_attack_rate(float x, float rate) {
    return attack_rate(x, rate, 0.0001086, 1534.0699815837938, 0.00011505757602972364);
}

double compress_release_rate(float x, float rate) {
    return release_rate(x, rate, 0.02715, 81.54696132596685);
}

} // namespace rovivev::curves
