#pragma once

// The legacy stereo compressor, in 24-bit fixed point: a peak detector (or a
// side-chain), a reduction computed in octaves above the threshold, attack and
// release smoothing, a quarter-octave gain table and a make-up gain.
// Output 0 carries the right channel.

#include "modules/common/frames_by_tick.hpp"
#include "rovivev/module.hpp"

#include <array>
#include <cmath>
#include <cstdint>

namespace rovivev::modules::fx::compress {

// Ten times the ratio of a Ratio index 0..66 (10 for 1:1 up to 800 for 80:1).
std::int64_t ratio_tenths(std::int64_t index);

// Gain levels of whole quarter octaves of reduction and the step to the next.
struct GainRow {
    std::int64_t level;
    std::int64_t step;
};
const std::array<GainRow, 64>& gain_table();

class Compress final : public module::Module {
public:
    static module::Box create(const Context& ctx);
    Compress();

    std::size_t n_in() const override { return 3; }
    std::size_t n_out() const override { return 2; }
    void tick(std::span<const float> in, std::span<float> out, const Context& ctx) override;
    KEL_TICKS_FRAMES;
    void set_param(std::size_t knob, float value) override;
    std::size_t n_lights() const override { return 10; }
    void lights(std::span<float> out) override;

    // Threshold, slope and make-up gain from Thres, Ratio and Output.
    void update_levels();

    std::int64_t threshold() const { return thr_; }
    std::int64_t slope() const { return slope_; }
    std::int64_t makeup_exponent() const { return k_; }
    std::int64_t makeup() const { return makeup_; }
    std::int64_t attack() const { return attack_; }
    std::int64_t release() const { return release_; }
    std::int64_t reduction() const { return g_; }

private:
    std::int64_t thres_ = 18;
    std::int64_t ratio_ = 20;
    std::int64_t output_ = 30;
    std::int64_t thr_ = 0;
    std::int64_t slope_ = 0;
    std::int64_t k_ = 420;
    std::int64_t makeup_ = 0;
    std::int64_t attack_ = 0;
    std::int64_t release_ = 0;
    std::int64_t e_ = 0;
    std::int64_t g_ = 0;
    float attack_knob_ = 1.0f;
    float release_knob_ = 20.0f;
    float cached_rate_ = NAN;
    bool side_chain_ = false;
    bool on_ = true;
};

} // namespace rovivev::modules::fx::compress
