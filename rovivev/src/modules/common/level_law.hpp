#pragma once

// Shared by the legacy control families: the level law of the mixers and the
// level follower of the envelope follower, noise gate and pitch tracker. The
// 24-bit fixed point is in fix24.hpp; the output limit and the logic levels
// are in legacy_signal.hpp.

#include "modules/common/fix24.hpp"
#include "modules/common/legacy_signal.hpp"
#include "rovivev/numeric.hpp"

#include <cstdint>

namespace rovivev::modules::common {

// The level law of a 0..127 level knob. law 1 is linear (v/128, exactly 1 at
// 127 and above); every other law is 0.01 x + 0.99 x^3 with x = v/127.
float level_law(float v, std::uint8_t law);

// A stored "ExpLin" value: its whole part limited to 0..255.
std::uint8_t law_of(float value);

// A rectifying peak follower with attack and release smoothing, in 24-bit
// fixed point. Its factors follow the sample rate and are recomputed on the
// first step after the rate or a knob changed.
class Follower {
public:
    Follower(float attack, float release) : attack_knob_(attack), release_knob_(release) {}

    void set_attack(float a) {
        attack_knob_ = a;
        prepared_rate_ = 0.0f;
    }
    void set_release(float r) {
        release_knob_ = r;
        prepared_rate_ = 0.0f;
    }

    // One sample of a 24-bit input; true while the output is still moving.
    bool step(std::int64_t x, float rate);

    std::int64_t level() const { return y_; }
    std::int64_t fall() const { return k0_; }
    std::int64_t attack() const { return attack_; }
    std::int64_t release() const { return release_; }

private:
    void prepare(float rate);

    std::int64_t k0_ = 0;      // how fast the rectified level falls
    std::int64_t attack_ = 0;  // smoothing while the output rises
    std::int64_t release_ = 0; // smoothing while it falls
    std::int64_t p_ = 0;       // rectified level
    std::int64_t y_ = 0;       // output level
    float attack_knob_;
    float release_knob_;
    float prepared_rate_ = 0.0f; // 0: recompute
};

} // namespace rovivev::modules::common
