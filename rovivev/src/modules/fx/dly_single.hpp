/*
 * Declares three modules that each own one DelayLine, and the free function that computes a
 * modulated tap for two of them. An object is built around a finished line, set_param and set_mode
 * store its settings, and tick writes one sample and reads the taps. The line holds the signal
 * history, so ticks have to follow sample order.
 */
#pragma once

// Plain delays without feedback: DlySingleA (one whole-sample tap),
// DlySingleB (one modulated interpolated tap) and DelayDual (two such taps).

#include "modules/common/frames_by_tick.hpp"
#include "modules/legacy/delay_line.hpp"
#include "rovivev/module.hpp"

namespace rovivev::modules::fx::dly_single {

// 2^19 samples, about 5.5 seconds at 96 kHz and half of that at 192 kHz.
inline constexpr std::size_t line_size = 524288;

class DlySingleA final : public module::Module {
public:
    static module::Box create(const Context& ctx);
    // Takes the line by value and moves it in, so the module becomes its owner.
    explicit DlySingleA(DelayLine line) : line_(std::move(line)) {}

    std::size_t n_in() const override { return 1; }
    std::size_t n_out() const override { return 1; }
    void tick(std::span<const float> in, std::span<float> out, const Context& ctx) override;
    KEL_TICKS_FRAMES;
    void set_param(std::size_t knob, float value) override;
    void set_mode(std::size_t mode, std::uint8_t value) override;

private:
    DelayLine line_;
    // Index into seven_ranges, used by tick without a check, so it must stay below the table size.
    unsigned range_ = 3;
    float time_ = 64.0f;
};

class DlySingleB final : public module::Module {
public:
    static module::Box create(const Context& ctx);
    explicit DlySingleB(DelayLine line) : line_(std::move(line)) {}

    std::size_t n_in() const override { return 2; }
    std::size_t n_out() const override { return 1; }
    void tick(std::span<const float> in, std::span<float> out, const Context& ctx) override;
    KEL_TICKS_FRAMES;
    void set_param(std::size_t knob, float value) override;
    void set_mode(std::size_t mode, std::uint8_t value) override;
    void knob_moves(std::span<const float> in, const Context& ctx,
                    module::KnobReport report) override;

private:
    DelayLine line_;
    unsigned range_ = 3;
    float time_ = 64.0f;
    // Multiplied by 4 and by input 1, then added to time_; at 0 that input has no effect.
    float time_mod_ = 64.0f;
};

class DelayDual final : public module::Module {
public:
    static module::Box create(const Context& ctx);
    explicit DelayDual(DelayLine line) : line_(std::move(line)) {}

    std::size_t n_in() const override { return 3; }
    std::size_t n_out() const override { return 2; }
    void tick(std::span<const float> in, std::span<float> out, const Context& ctx) override;
    KEL_TICKS_FRAMES;
    void set_param(std::size_t knob, float value) override;
    void set_mode(std::size_t mode, std::uint8_t value) override;
    void knob_moves(std::span<const float> in, const Context& ctx,
                    module::KnobReport report) override;

private:
    DelayLine line_;
    // The knob order differs from the order of these fields: knob 1 is time1_mod_ and knob 2 is
    // time2_.
    float time1_ = 64.0f;
    float time2_ = 64.0f;
    float time1_mod_ = 64.0f;
    float time2_mod_ = 64.0f;
    unsigned range_ = 3;
};

// The modulated, interpolated tap of DlySingleB, DelayDual and DelayQuad:
// the free time of t + 4 * depth * mod, read between samples.
float modulated_tap(const DelayLine& line, float t, float depth, float mod, float step, bool synced,
                    const Context& ctx);

} // namespace rovivev::modules::fx::dly_single
