#pragma once

#include "modules/common/frames_by_tick.hpp"
#include "rovivev/module.hpp"

#include <array>
#include <cstdint>
#include <limits>

namespace rovivev::modules::osc::fm_operator {

// One sine operator of a six-operator FM voice, with its own four-rate,
// four-level envelope, keyboard scaling, velocity and amplitude modulation.
class Operator final : public module::Module {
public:
    std::size_t n_in() const override { return 7; }
    std::size_t n_out() const override { return 1; }
    void tick(std::span<const float> in, std::span<float> out, const Context& ctx) override;
    KEL_TICKS_FRAMES;
    // Its FM input may come from a loop: the rest of a run first, then the
    // sine of each frame.
    std::uint64_t late_inputs() const override { return 1u << 1; }
    void begin_frames(std::span<const float* const> in, const module::Frames& frames,
                      const Context& ctx) override;
    void end_frame(std::size_t f, std::span<const float* const> in,
                   std::span<float* const> out) override;
    void set_param(std::size_t knob, float value) override;
    void reset() override { gate_was_on_ = false; }
    void set_connected(std::span<const bool> connected) override {
        note_connected_ = connected.size() > 3 && connected[3];
    }

private:
    enum class Stage : std::uint8_t { running, sustain, idle };

    // One frame's gate and envelope: the sine's gain (0 for silence), and
    // whether the phase restarts at 0 before its step.
    struct Level {
        double amp = 0.0;
        bool restart = false;
    };
    Level level_step(float gate_in, float key_in, float am_in, float vel_in, float gate_ctx,
                     const Context& ctx);
    void run_envelope(double key, double rate);
    double key_scaling(double key) const;
    // The frequency of the pitch input and the voice's pitch, kept while they stay.
    double frequency_at(float pitch_in, float pitch);
    double frequency(float pitch_in, float pitch);
    // The part of the frequency that the knobs alone set.
    void prepare_frequency();
    // Of n frames of a run (at most Frames::max), all but the FM input: each
    // frame's gain and phase before modulation, the state moved on past them.
    void prepare_run(const float* const* in, std::size_t n, const float* gates,
                     const float* pitches, const Context& ctx, double* amp, double* phases);

    // Knobs as stored.
    bool kbt_ = true;
    bool sync_ = false;
    bool fixed_ = false;
    std::uint8_t coarse_ = 1;
    std::uint8_t fine_ = 0;
    std::uint8_t detune_ = 7;
    double key_vel_ = 0.0;
    double rate_scale_ = 0.0;
    std::array<std::uint8_t, 4> rates_{90, 80, 70, 70};
    std::array<std::uint8_t, 4> levels_{99, 99, 99, 0};
    double amod_ = 0.0;
    double break_point_ = 3.0;
    std::uint8_t l_curve_ = 0;
    double l_depth_ = 0.0;
    std::uint8_t r_curve_ = 0;
    double r_depth_ = 0.0;
    std::uint8_t level_ = 99;
    bool on_ = true;
    bool kbg_ = true;

    // Running state.
    Stage stage_ = Stage::idle;
    std::uint8_t segment_ = 0;
    double env_ = 0.0; // 0..125
    double phase_ = 0.0;
    bool gate_was_on_ = false;
    bool note_connected_ = false;

    // What the last sample worked out, kept while what it came from stays the
    // same (NaN never matches): the envelope's step and target, the key's level
    // scaling, the output level's term, the gain, the frequency and its part
    // that the knobs alone set. A knob move forgets it all.
    struct Memo {
        double env_key = std::numeric_limits<double>::quiet_NaN();
        float env_rate = std::numeric_limits<float>::quiet_NaN();
        std::uint8_t env_segment = 0;
        double inc = 0.0, target = 0.0;
        double scaling_key = std::numeric_limits<double>::quiet_NaN();
        double scaling = 0.0;
        double out_level = std::numeric_limits<double>::quiet_NaN();
        double total = std::numeric_limits<double>::quiet_NaN();
        double level = 0.0;
        float pitch_in = std::numeric_limits<float>::quiet_NaN();
        float pitch = std::numeric_limits<float>::quiet_NaN();
        double f = 0.0;
        double base = std::numeric_limits<double>::quiet_NaN();
    };
    Memo memo_;

    // The run begun by begin_frames(): each frame's gain and phase.
    std::array<double, module::Frames::max> run_amp_{};
    std::array<double, module::Frames::max> run_phase_{};
};

// The operator's level curve of a 0..99 value, 0 to 1.
double level_curve(int v);

} // namespace rovivev::modules::osc::fm_operator
