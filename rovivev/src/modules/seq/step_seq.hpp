#pragma once

// The 16-step clocked sequencers: "seqLev"/"seqVal" (a value track with
// events), "seqNote" (a note track with events and recording) and "seqEvent"
// (two event tracks), all on one step engine.

#include "modules/common/frames_by_tick.hpp"
#include "rovivev/module.hpp"

#include <array>
#include <cstdint>

namespace rovivev::modules::seq::step_seq {

// The step engine: position, length, looping, reset, park and the trigger gates.
struct SeqCore {
    static constexpr unsigned stopped = 17;

    struct Step {
        float value = 0.0f; // or the track-1 event
        float event = 0.0f; // or the track-2 event
    };
    std::array<Step, 16> steps{};
    float last_clk = 0.0f, last_rst = 0.0f, last_loop = 0.0f, last_park = 0.0f;
    unsigned length = 15; // the last step
    unsigned position = 0;
    std::uint32_t park_counter = 0;
    float gate_clock = 0.0f; // "Clk" of the sample before, for the trigger gates
    bool gate_a = false;     // true: triggers follow the clock
    bool gate_b = true;
    bool cycles = true;
    bool ticked = false;
    bool reset_pending = false;
    bool clock_seen = false;

    // What one sample leaves for the outputs.
    struct Frame {
        bool link = false;
        bool active = false;
        bool open_a = false, open_b = false; // the trigger gates
    };
    Frame tick(float clk, float rst, float loop, float park, const Context& ctx);

    // The knobs every clocked sequencer shares: 0..15, 16..31, "Cycles", "Length".
    // Returns false for other indices.
    bool set_common(std::size_t knob, float value);

    void lights(std::span<float> out) const;
};

class SeqLevel final : public module::Module {
public:
    explicit SeqLevel(bool bipolar) : bipolar_(bipolar) {}
    std::size_t n_in() const override { return 6; }
    std::size_t n_out() const override { return 3; }
    void tick(std::span<const float> in, std::span<float> out, const Context& ctx) override;
    KEL_TICKS_FRAMES;
    void set_param(std::size_t knob, float value) override;
    std::size_t n_lights() const override { return 17; }
    void lights(std::span<float> out) override { core_.lights(out); }

private:
    SeqCore core_;
    bool bipolar_;
};

class SeqNote final : public module::Module {
public:
    SeqNote();
    std::size_t n_in() const override { return 8; }
    std::size_t n_out() const override { return 3; }
    void tick(std::span<const float> in, std::span<float> out, const Context& ctx) override;
    KEL_TICKS_FRAMES;
    void set_param(std::size_t knob, float value) override;
    std::size_t n_lights() const override { return 17; }
    void lights(std::span<float> out) override { core_.lights(out); }

private:
    SeqCore core_;
    float record_timer_ = 0.0f; // seconds
};

class SeqEvent final : public module::Module {
public:
    SeqEvent();
    std::size_t n_in() const override { return 6; }
    std::size_t n_out() const override { return 3; }
    void tick(std::span<const float> in, std::span<float> out, const Context& ctx) override;
    KEL_TICKS_FRAMES;
    void set_param(std::size_t knob, float value) override;
    std::size_t n_lights() const override { return 17; }
    void lights(std::span<float> out) override { core_.lights(out); }

private:
    SeqCore core_;
};

} // namespace rovivev::modules::seq::step_seq
