#pragma once

#include "rovivev/module.hpp"

#include <array>

namespace rovivev::modules::mixer {

// The modulated position of a crossfader or panner: knob 0 the modulation
// amount (a fraction), knob 1 the position, knob 2 linear or logarithmic.
class Fader : public module::Module {
public:
    void set_param(std::size_t knob, float value) override;

protected:
    // The position moved by the modulation, limited to 0..1.
    float position(float mod) const;
    // The two gains of position m.
    std::array<float, 2> gains(float m) const;

    float amount_ = 0.0f;
    float position_ = 0.5f;
    bool linear_ = false;
};

} // namespace rovivev::modules::mixer
