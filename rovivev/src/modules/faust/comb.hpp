#pragma once

// "faust/Comb": a bank of eight damped, saturating comb filters tuned at
// intervals above one another, mixed to a mono and a stereo pair.

#include "modules/faust/rate.hpp"
#include "rovivev/module.hpp"
#include "rovivev/modules/faust/key_inputs.hpp"

#include <array>
#include <cstdint>

namespace rovivev::modules::faust::comb {

class Comb final : public module::Module {
public:
    static constexpr std::size_t comb_count = 8;
    static constexpr std::uint32_t line_length = 16384; // samples per comb
    static constexpr float min_delay = 2.0f;
    static constexpr float max_delay = 16382.0f;

    // Holds its delay lines (half a megabyte) in itself; throws std::bad_alloc
    // when its key-input lists cannot be had.
    explicit Comb(const Context& ctx);

    std::size_t n_in() const override { return 3; }
    std::size_t n_out() const override { return 3; }
    void tick(std::span<const float> in, std::span<float> out, const Context& ctx) override;
    void set_param(std::size_t knob, float value) override;
    void reset() override;
    void set_connected(std::span<const bool> connected) override { keys_.set_connected(connected); }

private:
    Comb(const Context& ctx, const spec::Spec& s);
    void update_gains();

    enum Knob : std::size_t { freq, combs, spread, feedback, damp, mix, fm, track, knob_count };

    // One comb: its delay line and the state of its damping low-pass.
    struct Line {
        std::array<float, line_length> y{};
        float r_prev = 0.0f;
        float l_prev = 0.0f;
    };

    KeyInputs keys_;
    RateConstants rate_;
    float pi_over_fs_;
    float max_fc_;                        // 0.45 fs
    std::array<float, knob_count> knobs_; // as set, before smoothing
    // Output gains from the number of sounding combs.
    float out_gain_ = 1.0f;
    float left_gain_ = 1.0f;
    float right_gain_ = 1.0f;
    bool right_takes_even_ = false;
    Smoother freq_s_;
    Smoother spread_s_;
    Smoother feedback_s_;
    Smoother damp_s_;
    Smoother mix_s_;
    Smoother fm_s_;
    Smoother track_s_;
    std::uint32_t write_ = 0; // masked with line_length - 1
    std::array<Line, comb_count> lines_{};
};

} // namespace rovivev::modules::faust::comb
