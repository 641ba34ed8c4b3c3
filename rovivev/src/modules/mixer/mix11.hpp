#pragma once

// One- and two-channel legacy mixers with a chain input: a level per channel,
// on buttons and a choice of level law.

#include "modules/common/frames_by_tick.hpp"
#include "modules/common/level_law.hpp"
#include "rovivev/module.hpp"

#include <cstdint>

namespace rovivev::modules::mixer {

namespace mix11a {

// Knobs: 0 "Level", 1 "On", 2 "ExpLin". out = gain x in + chain.
class Mix11A : public module::Module {
public:
    std::size_t n_in() const override { return 2; }
    std::size_t n_out() const override { return 1; }
    void tick(std::span<const float> in, std::span<float> out, const Context& ctx) override;
    KEL_TICKS_FRAMES;
    void set_param(std::size_t knob, float value) override;

protected:
    float level_ = 100.0f;
    float gain_ = common::level_law(100.0f, 0);
    std::uint8_t law_ = 0;
    bool on_ = true;
};

} // namespace mix11a

namespace mix11s {

// The stereo Mix11A: inputs inL, inR, chainL, chainR.
class Mix11S final : public mix11a::Mix11A {
public:
    std::size_t n_in() const override { return 4; }
    std::size_t n_out() const override { return 2; }
    void tick(std::span<const float> in, std::span<float> out, const Context& ctx) override;
    KEL_TICKS_FRAMES;
};

} // namespace mix11s

namespace mix21a {

// Knobs: 0 "Level1", 1 "On1", 2 "Level2", 3 "On2", 4 "ExpLin".
class Mix21A final : public module::Module {
public:
    std::size_t n_in() const override { return 3; }
    std::size_t n_out() const override { return 1; }
    void tick(std::span<const float> in, std::span<float> out, const Context& ctx) override;
    KEL_TICKS_FRAMES;
    KEL_VOICES_BY_FRAMES(Mix21A);
    void set_param(std::size_t knob, float value) override;

private:
    float level1_ = 100.0f, level2_ = 100.0f;
    float gain1_ = common::level_law(100.0f, 0), gain2_ = common::level_law(100.0f, 0);
    std::uint8_t law_ = 0;
    bool on1_ = true, on2_ = true;
};

} // namespace mix21a

} // namespace rovivev::modules::mixer
