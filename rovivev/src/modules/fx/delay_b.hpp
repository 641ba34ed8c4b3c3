/*
 * Declares two delay modules that each own their delay line and carry one feedback sample from
 * tick to tick. create() obtains the line and hands it to the constructor, so a module has its
 * memory from the start. Knob and mode setters just store values, which the next tick() reads, so
 * they may come in whatever order.
 */
#pragma once

// Mono delays with feedback and tone: DelayA (low-pass tone) and DelayB (low-
// and high-pass tone, feedback and dry/wet modulation).

#include "modules/common/frames_by_tick.hpp"
#include "modules/legacy/delay_line.hpp"
#include "rovivev/module.hpp"

namespace rovivev::modules::fx::delay_b {

class DelayA final : public module::Module {
public:
    // The length create() asks for, 2^19.
    static constexpr std::size_t line_size = 524288;
    // Null when the delay memory cannot be had.
    static module::Box create(const Context& ctx);
    // Takes the line by value and moves it in, which leaves the module as its owner.
    explicit DelayA(DelayLine line) : line_(std::move(line)) {}

    std::size_t n_in() const override { return 1; }
    std::size_t n_out() const override { return 1; }
    void tick(std::span<const float> in, std::span<float> out, const Context& ctx) override;
    KEL_TICKS_FRAMES;
    void set_param(std::size_t knob, float value) override;
    void set_mode(std::size_t mode, std::uint8_t value) override;

private:
    DelayLine line_;
    // Index into four_ranges, changed through mode 0.
    unsigned range_ = 0;
    Tone tone_;
    float time_ = 64.0f;
    float fb_ = 0.5f;
    float lp_ = 64.0f;
    float dry_wet_ = 0.5f;
    // Written at the end of the loop in one tick() and added to the input in the next; it starts
    // at 0, so the first write is the input alone.
    float feedback_ = 0.0f;
    bool time_mode_ = false;
    bool on_ = true;
};

// Input 0 is the audio, input 1 moves the feedback and input 2 the dry/wet mix.
class DelayB final : public module::Module {
public:
    static constexpr std::size_t line_size = 524288;
    static module::Box create(const Context& ctx);
    explicit DelayB(DelayLine line) : line_(std::move(line)) {}

    std::size_t n_in() const override { return 3; }
    std::size_t n_out() const override { return 1; }
    void tick(std::span<const float> in, std::span<float> out, const Context& ctx) override;
    KEL_TICKS_FRAMES;
    void set_param(std::size_t knob, float value) override;
    void set_mode(std::size_t mode, std::uint8_t value) override;
    void knob_moves(std::span<const float> in, const Context& ctx,
                    module::KnobReport report) override;

private:
    DelayLine line_;
    unsigned range_ = 0;
    Tone tone_;
    float time_ = 64.0f;
    float fb_ = 0.5f;
    // The tone knobs start at 127 for the low-pass and 0 for the high-pass, where DelayA starts
    // its low-pass at 64 and passes a constant 0 for the other.
    float lp_ = 127.0f;
    float dry_wet_ = 0.5f;
    // Modulation depths; at 0 the two control inputs have no effect.
    float fb_mod_ = 0.0f;
    float dry_wet_mod_ = 0.0f;
    float hp_ = 0.0f;
    float feedback_ = 0.0f;
    bool time_mode_ = false;
    bool on_ = true;
};

} // namespace rovivev::modules::fx::delay_b
