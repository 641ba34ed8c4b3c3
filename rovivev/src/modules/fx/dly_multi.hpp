/*
 * Declares four modules that differ in where their delayed samples live. The timed ones own a
 * DelayLine handed to their constructor, while the clocked ones keep fixed arrays as members and
 * can be built without arguments. Settings and signal history sit in the same object, and tick
 * moves that history on by one sample, so it has to run once per sample and in order.
 */
#pragma once

// Multi-tap and clocked delays: DlyEight (eight equally spaced taps),
// DelayQuad (four modulated taps and a full-range tap), DlyShiftReg (an
// eight-stage shift register) and DlyClock (a delay counted in clock edges).

#include "modules/common/frames_by_tick.hpp"
#include "modules/legacy/delay_line.hpp"
#include "rovivev/module.hpp"

#include <array>

namespace rovivev::modules::fx::dly_multi {

class DlyEight final : public module::Module {
public:
    static constexpr std::size_t line_size = 524288;
    static module::Box create(const Context& ctx);
    explicit DlyEight(DelayLine line) : line_(std::move(line)) {}

    std::size_t n_in() const override { return 1; }
    std::size_t n_out() const override { return 8; }
    void tick(std::span<const float> in, std::span<float> out, const Context& ctx) override;
    KEL_TICKS_FRAMES;
    void set_param(std::size_t knob, float value) override;
    void set_mode(std::size_t mode, std::uint8_t value) override;

private:
    DelayLine line_;
    unsigned range_ = 3;
    float time_ = 0.0f;
};

class DelayQuad final : public module::Module {
public:
    // Long enough for the last entry of fixed_taps at 192 kHz: 259207 doubles to 518414, still
    // below 524288.
    static constexpr std::size_t line_size = 524288;
    // The full-range tap of each range, in samples at 96 kHz.
    static constexpr std::array<float, 7> fixed_taps = {508,   2413,   9652,  48006,
                                                        96012, 192024, 259207};
    static module::Box create(const Context& ctx);
    explicit DelayQuad(DelayLine line) : line_(std::move(line)) {}

    std::size_t n_in() const override { return 5; }
    std::size_t n_out() const override { return 5; }
    void tick(std::span<const float> in, std::span<float> out, const Context& ctx) override;
    KEL_TICKS_FRAMES;
    void set_param(std::size_t knob, float value) override;
    void set_mode(std::size_t mode, std::uint8_t value) override;
    void knob_moves(std::span<const float> in, const Context& ctx,
                    module::KnobReport report) override;

private:
    DelayLine line_;
    // time_[k] and time_mod_[k] belong to output k + 1; output 0 is the fixed tap and uses
    // neither.
    std::array<float, 4> time_ = {64, 64, 64, 64};
    std::array<float, 4> time_mod_ = {64, 64, 64, 64};
    // Indexes both fixed_taps and seven_ranges, so the two tables need the same number of entries.
    unsigned range_ = 3;
    bool time_mode_ = false;
};

class DlyShiftReg final : public module::Module {
public:
    std::size_t n_in() const override { return 2; }
    std::size_t n_out() const override { return 8; }
    void tick(std::span<const float> in, std::span<float> out, const Context& ctx) override;
    KEL_TICKS_FRAMES;

private:
    // Newest sample first. Later stages stay at zero until enough clock edges have come.
    std::array<float, 8> stages_{};
    float last_clock_ = 0.0f;
};

class DlyClock final : public module::Module {
public:
    std::size_t n_in() const override { return 2; }
    std::size_t n_out() const override { return 1; }
    void tick(std::span<const float> in, std::span<float> out, const Context& ctx) override;
    KEL_TICKS_FRAMES;
    void set_param(std::size_t knob, float value) override;

private:
    // The length has to stay 128 because tick wraps its read and write indices with the mask 127.
    std::array<float, 128> ring_{};
    unsigned delay_ = 0;
    unsigned write_ = 0;
    float held_ = 0.0f;
    float last_clock_ = 0.0f;
};

} // namespace rovivev::modules::fx::dly_multi
