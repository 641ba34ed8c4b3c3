#pragma once

// PingPong: a stereo delay whose repeats alternate between the sides, each
// a little quieter, darker and thinner. Its DSP is written the way the Faust
// compiler writes one and becomes a module through the Faust adapter.

#include "built_in/knobs.hpp"
#include "kelvane_module/abi.hpp"
#include "kelvane_module/faust.hpp"

#include <array>
#include <atomic>
#include <cstdint>
#include <span>
#include <vector>

namespace kelvane_faust_pingpong {

class PingPongDsp final : public kelvane_module::faust::FaustDsp {
public:
    enum Zone : std::uint32_t { time, feedback, tone, low_cut, width, mix, stereo, zone_count };

    static void build_user_interface_static(kelvane_module::faust::UI& ui);

    void init(int sample_rate) override;
    void instance_clear() override;
    int inputs() const override { return 2; }
    int outputs() const override { return 2; }
    void compute(int count, const float* const* inputs, float* const* outputs) override;
    void metadata(kelvane_module::faust::Meta& m) const override;
    // Ignores values that are not finite; clamps to the knob's range, and
    // Stereo to 0 or 1.
    void set_param(std::uint32_t zone, float value) override;

private:
    static constexpr std::uint32_t line_size = 1u << 19;

    // The feedback filters of one line and what it read on the last two samples.
    struct Path {
        float lp = 0, hp = 0;
        float y1 = 0, y2 = 0;
    };

    std::array<std::atomic<float>, zone_count> zones_{375.0f, 55.0f, 6000.0f, 80.0f,
                                                      100.0f, 40.0f, 0.0f};
    float fs_ = 1, a_ = 0, p_ = 1, b_ = 0, w_ = 0, e_ = 0, m_ = 0;
    float width_ = 0, tone_ = 0, low_cut_ = 0, fb_ = 0, mix_ = 0, delay_ = 0;
    std::array<std::vector<float>, 2> lines_;
    std::array<Path, 2> paths_{};
    std::uint32_t counter_ = 0;
};

// The source description the Faust adapter builds the module from.
struct Source {
    using Dsp = PingPongDsp;
    static constexpr const char* fallback_name = "PingPong";
    static constexpr const char* hash = "c31ae0fe7581ddf2";
};

} // namespace kelvane_faust_pingpong

namespace pingpong {

// The adapted DSP, playing L on both sides while no cable reaches R.
class PingPong : public kelvane_module::faust::FaustModule<kelvane_faust_pingpong::Source> {
public:
    using FaustModule::FaustModule;

    void connected(std::span<const bool> inputs) { right_.connected(inputs); }

    void tick(std::span<const float> in, std::span<float> out) {
        const float both[2] = {in[0], right_.is_connected() ? in[1] : in[0]};
        FaustModule::tick(both, out);
    }

private:
    built_in::RightInput right_;
};

KELVANE_MODULE_ENTRY_POINTS(PingPong)

} // namespace pingpong
