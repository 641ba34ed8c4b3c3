#pragma once

// "faust/Notch": a notch from two trapezoidal state-variable sections, the
// second fed with the first one's notch output for a steeper cut.

#include "modules/faust/rate.hpp"
#include "rovivev/module.hpp"
#include "rovivev/modules/faust/key_inputs.hpp"

#include <array>

namespace rovivev::modules::faust::notch {

class Notch final : public module::Module {
public:
    // Allocates its key-input lists; throws std::bad_alloc without memory.
    explicit Notch(const Context& ctx);

    std::size_t n_in() const override { return 3; }
    std::size_t n_out() const override { return 2; }
    void tick(std::span<const float> in, std::span<float> out, const Context& ctx) override;
    void set_param(std::size_t knob, float value) override;
    void reset() override;
    void set_connected(std::span<const bool> connected) override { keys_.set_connected(connected); }

private:
    Notch(const Context& ctx, const spec::Spec& s);

    enum Knob : std::size_t { freq, width, depth, steep, fm, track, knob_count };

    // One zero-delay-feedback state-variable section.
    struct Section {
        float ic1 = 0.0f;
        float ic2 = 0.0f;

        // Runs one sample and returns the band-pass part.
        float step(float x, float g, float den) {
            const float bp = (ic1 + g * (x - ic2)) / den;
            const float lp = ic2 + g * bp;
            ic1 = 2.0f * bp - ic1;
            ic2 = 2.0f * lp - ic2;
            return bp;
        }
    };

    KeyInputs keys_;
    RateConstants rate_;
    float pi_over_fs_;
    float max_fc_;                        // 0.45 fs
    std::array<float, knob_count> knobs_; // as set, before smoothing
    Smoother freq_s_;
    Smoother width_s_;
    Smoother depth_s_;
    Smoother fm_s_;
    Smoother track_s_;
    Section first_;
    Section second_;
};

} // namespace rovivev::modules::faust::notch
