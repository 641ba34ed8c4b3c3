/*
 * Holds one delay line per side and a sweep phase common to both. The left input feeds both sides
 * while the right one is unpatched.
 */
#pragma once

// "kel/Chorus": three-voice stereo chorus.

#include "modules/kel/conventions.hpp"
#include "modules/kel/delay_line.hpp"
#include "rovivev/module.hpp"

namespace rovivev::modules::kel::chorus {

class Chorus final : public module::Module {
public:
    // Lines for the longest swept voice; throws std::bad_alloc without memory.
    explicit Chorus(const Context& ctx);

    std::size_t n_in() const override { return 2; }
    std::size_t n_out() const override { return 2; }
    void tick(std::span<const float> in, std::span<float> out, const Context& ctx) override;
    void set_param(std::size_t knob, float value) override;
    void set_connected(std::span<const bool> connected) override {
        r_patched_ = patched(connected, 1);
    }

private:
    // Reads the line without changing it; base is in samples, phase in cycles.
    float voices(const DelayLine& line, float base, float depth, float phase) const;

    DelayLine left_;
    DelayLine right_;
    MixGains mix_ = MixGains::of(0.5f);
    float rate_hz_ = 0.3f;
    // Knob position from 0 to 1; tick() halves it before use.
    float depth_ = 0.5f;
    float delay_ = 0.012f; // seconds
    float width_ = 1.0f;
    // In cycles, wrapped by frac() on each sample.
    float phase_ = 0.0f;
    bool r_patched_ = false;
};

} // namespace rovivev::modules::kel::chorus
