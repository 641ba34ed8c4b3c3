#pragma once

// The logic time law of the legacy logic delay and pulse generator.

#include <cstdint>

namespace rovivev::modules::logic {

// Seconds for a "Time" knob k (moved by modulation, limited to 0..127) and a
// "Range" (0, 1, 2; more counts as 2): 0.01, 0.1 or 1 over 96000 x m^100 with
// m = 0.933269244944 - 0.000643966018 k.
double logic_time(float k, unsigned range);

// The time law cached for the last knob position and range.
class LogicTime {
public:
    double operator()(float k, unsigned range);

private:
    float k_ = -1.0f;
    unsigned range_ = 0;
    double seconds_ = 0.0;
};

// The knob position the "TimeMod" input gives: Time + amount x 512 x input.
float modulated_time(float time, float amount, float input);

} // namespace rovivev::modules::logic
