#pragma once

// A buffer read backwards through two sine-squared windows half a window
// apart, so that the reversed stream has no clicks where a window restarts.

#include <cstdint>
#include <vector>

namespace reversedelay {

class Reverser {
public:
    explicit Reverser(float sample_rate);

    // The next reversed sample, the windows being `wanted` samples long
    // (4 to two seconds).
    float read(std::uint32_t wanted);
    // Stores the next sample; called once per tick, after read.
    void write(float v);
    void clear();

private:
    struct Window {
        std::uint32_t start = 0, phase = 0, length;
    };

    std::vector<float> buffer_;
    std::uint32_t write_slot_ = 0;
    Window a_, b_;
};

} // namespace reversedelay
