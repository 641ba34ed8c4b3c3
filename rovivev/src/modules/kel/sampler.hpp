#pragma once

// "kel/Sampler": a one-shot, gated or looping player of one sample of its bank,
// with a short crossfade on every restart. At most two heads play at once: the
// main one and one fading out.

#include "modules/kel/conventions.hpp"
#include "rovivev/module.hpp"
#include "rovivev/modules/kel/samples.hpp"

#include <memory>
#include <optional>

namespace rovivev::modules::kel::sampler {

// One playing pass through a sample.
struct Head {
    std::uint64_t index = 0; // the sample in the bank
    double position = 0.0;   // frames of the sample's level 0
    double start = 0.0;      // the region, end exclusive
    double end = 0.0;
    float env_value = 0.0f; // attack and release
    float env_step = 0.0f;
    float fade_value = 1.0f; // crossfades
    float fade_step = 0.0f;
    float gain = 1.0f;
    bool reverse = false;

    // Reads the current position (two levels blended at speeds between
    // octaves), advances the envelopes and the position, and returns the
    // read pair times both envelopes and the gain.
    std::pair<float, float> play(const samples::Sample& sample, double ratio, float rate);
    // Either envelope has fallen to 0.
    bool dead() const {
        return (env_value <= 0.0f && env_step < 0.0f) || (fade_value <= 0.0f && fade_step < 0.0f);
    }
};

class Sampler final : public module::Module {
public:
    std::size_t n_in() const override { return 4; }
    std::size_t n_out() const override { return 3; }
    void tick(std::span<const float> in, std::span<float> out, const Context& ctx) override;
    void set_param(std::size_t knob, float value) override;
    std::optional<std::string> set_file(std::string_view name) override;
    std::size_t n_lights() const override { return 3; }
    void lights(std::span<float> out) override;

private:
    enum Mode : std::uint8_t { once, gate, loop };

    Head start_head(std::uint64_t index, float start_input, bool from_trig,
                    const Context& ctx) const;

    std::uint64_t shown_index_ = 0;
    float shown_position_ = 0.0f;
    std::shared_ptr<const samples::Bank> bank_;
    std::uint64_t slot_ = 0;
    std::optional<Head> main_;
    std::optional<Head> fading_;
    float tune_ = 0.0f;
    float fine_ = 0.0f;
    float start_ = 0.0f;
    float length_ = 1.0f;
    float attack_ = 0.0001f;
    float release_ = 0.05f;
    float velocity_ = 0.0f;
    float level_ = 1.0f;
    Pulse end_;
    std::uint8_t mode_ = once;
    bool kbt_ = true;
    bool reverse_ = false;
    bool kb_ = true;
    Schmitt trig_;
    bool key_ = false;
};

} // namespace rovivev::modules::kel::sampler
