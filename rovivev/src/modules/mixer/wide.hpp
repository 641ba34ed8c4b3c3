#pragma once

// The eight-channel legacy mixers around one channel core, and the four-channel
// stereo mixer.

#include "modules/common/frames_by_tick.hpp"
#include "modules/common/level_law.hpp"
#include "rovivev/module.hpp"

#include <array>
#include <cstdint>

namespace rovivev::modules::mixer::wide {

// Eight channels: on buttons, levels, the law, and the gains they give.
struct Channels {
    std::array<bool, 8> on;
    std::array<float, 8> level;
    std::array<float, 8> gain;
    std::uint8_t law = 0;

    Channels();
    void update();
};

// Knobs 0 to 7 the levels, 8 "ExpLin", 9 "Pad"; inputs in1 to in8 and chain.
class Mix81B : public module::Module {
public:
    std::size_t n_in() const override { return 9; }
    std::size_t n_out() const override { return 1; }
    void tick(std::span<const float> in, std::span<float> out, const Context& ctx) override;
    KEL_TICKS_FRAMES;
    void set_param(std::size_t knob, float value) override;

protected:
    void set_pad(float value);

    Channels channels_;
    float pad_ = 1.0f;
};

// Mix81B with on buttons: knobs 0 to 7 the levels, 8 to 15 "On1" to "On8",
// 16 "ExpLin", 17 "Pad".
class MixFader final : public Mix81B {
public:
    void set_param(std::size_t knob, float value) override;
};

// Knobs 0 to 3 the levels, 4 to 7 the on buttons, 8 "ExpLin"; inputs
// in1L, in1R ... in4L, in4R, chainL, chainR.
class Mix41S final : public module::Module {
public:
    std::size_t n_in() const override { return 10; }
    std::size_t n_out() const override { return 2; }
    void tick(std::span<const float> in, std::span<float> out, const Context& ctx) override;
    KEL_TICKS_FRAMES;
    void set_param(std::size_t knob, float value) override;

private:
    std::array<bool, 4> on_ = {true, true, true, true};
    std::array<float, 4> level_ = {100.0f, 100.0f, 100.0f, 100.0f};
    std::array<float, 4> gain_ = {common::level_law(100.0f, 0), common::level_law(100.0f, 0),
                                  common::level_law(100.0f, 0), common::level_law(100.0f, 0)};
    std::uint8_t law_ = 0;
};

} // namespace rovivev::modules::mixer::wide
