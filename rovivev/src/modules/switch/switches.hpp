#pragma once

// Legacy switches worked by a button or a selector knob.

#include "modules/common/frames_by_tick.hpp"
#include "rovivev/module.hpp"

namespace rovivev::modules::switches {

// A switch button: on at 0.5 and above.
class Button : public module::Module {
public:
    void set_param(std::size_t knob, float value) override {
        if (knob == 0)
            switched_ = value >= 0.5f;
    }

protected:
    bool switched_ = false;
};

// "swOnOffT", "swOnOffM": out = in while on; ctrl = 0.25 while on.
class SwOnOff final : public Button {
public:
    std::size_t n_in() const override { return 1; }
    std::size_t n_out() const override { return 2; }
    void tick(std::span<const float> in, std::span<float> out, const Context& ctx) override;
    KEL_TICKS_FRAMES;
};

// "sw12", "sw12M": the input goes to the first output while on, else to the second.
class Sw12 final : public Button {
public:
    std::size_t n_in() const override { return 1; }
    std::size_t n_out() const override { return 3; }
    void tick(std::span<const float> in, std::span<float> out, const Context& ctx) override;
    KEL_TICKS_FRAMES;
};

// "sw21", "sw21M": the second input while on, else the first.
class Sw21 final : public Button {
public:
    std::size_t n_in() const override { return 2; }
    std::size_t n_out() const override { return 2; }
    void tick(std::span<const float> in, std::span<float> out, const Context& ctx) override;
    KEL_TICKS_FRAMES;
};

// A selector knob: its whole part, 0 for negative and NaN, at most last.
unsigned selected(float value, unsigned last);

// "sw41", "sw81": one of N inputs to the output; ctrl = index/64.
class SwSel final : public module::Module {
public:
    explicit SwSel(unsigned inputs) : inputs_(inputs) {}

    std::size_t n_in() const override { return inputs_; }
    std::size_t n_out() const override { return 2; }
    void tick(std::span<const float> in, std::span<float> out, const Context& ctx) override;
    KEL_TICKS_FRAMES;
    void set_param(std::size_t knob, float value) override {
        if (knob == 0)
            index_ = selected(value, inputs_ - 1);
    }

private:
    unsigned index_ = 0;
    unsigned inputs_;
};

// "sw14", "sw18": the input to one of N outputs, the others 0; ctrl = index/64.
class SwDest final : public module::Module {
public:
    explicit SwDest(unsigned outputs) : outputs_(outputs) {}

    std::size_t n_in() const override { return 1; }
    std::size_t n_out() const override { return outputs_ + 1; }
    void tick(std::span<const float> in, std::span<float> out, const Context& ctx) override;
    KEL_TICKS_FRAMES;
    void set_param(std::size_t knob, float value) override {
        if (knob == 0)
            index_ = selected(value, outputs_ - 1);
    }

private:
    unsigned index_ = 0;
    unsigned outputs_;
};

} // namespace rovivev::modules::switches
