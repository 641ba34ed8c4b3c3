#pragma once

// The ping-pong delay compiled by the Faust compiler from PingPong.dsp.

#include <memory>

namespace oracle {

class PingPong {
public:
    explicit PingPong(int sample_rate);
    ~PingPong();
    // Parameters in declaration order: Time, Feedback, Tone, Low Cut, Width,
    // Mix, Stereo.
    void set(int index, float value);
    void tick(const float in[2], float out[2]);

private:
    struct Dsp;
    std::unique_ptr<Dsp> dsp_;
};

} // namespace oracle
