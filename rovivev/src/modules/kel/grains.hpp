#pragma once

// "kel/Grains": a granular player with up to 32 overlapping grains drawn from
// one sample of its bank, spawned by a clock of its own or by a trigger input.

#include "modules/kel/conventions.hpp"
#include "rovivev/module.hpp"
#include "rovivev/modules/kel/samples.hpp"

#include <array>
#include <memory>

namespace rovivev::modules::kel::grains {

struct Grain {
    std::uint64_t index = 0; // the sample in the bank
    double position = 0.0;   // frames of level 0
    double step = 0.0;       // signed frames per engine sample
    std::uint64_t level = 0; // the sample level it reads
    float gain_left = 0.0f;
    float gain_right = 0.0f;
    float phase = 0.0f; // through the grain's window, 0 to 1
    float phase_step = 0.0f;
    bool active = false;
};

class Grains final : public module::Module {
public:
    static constexpr std::size_t grain_count = 32;

    explicit Grains(const Context& ctx);

    std::size_t n_in() const override { return 7; }
    std::size_t n_out() const override { return 2; }
    void tick(std::span<const float> in, std::span<float> out, const Context& ctx) override;
    void set_param(std::size_t knob, float value) override;
    std::optional<std::string> set_file(std::string_view name) override;
    void set_connected(std::span<const bool> connected) override;
    void seed(std::uint32_t seed) override { random_.seed(seed); }
    std::size_t n_lights() const override { return 10; }
    void lights(std::span<float> out) override;

private:
    void spawn(std::span<const float> in, const Context& ctx, std::uint64_t index, double base,
               double rr);

    std::uint64_t shown_index_ = 0;
    float shown_position_ = 0.0f;
    std::shared_ptr<const samples::Bank> bank_;
    std::uint64_t slot_ = 0;
    double scan_position_ = 0.0;
    std::array<Grain, grain_count> grains_{};
    float pos_ = 0.0f;
    float cv_ = 1.0f;
    float scan_ = 1.0f;
    float spray_ = 0.02f;
    float size_ = 0.1f;
    float density_ = 20.0f;
    float jitter_ = 0.5f;
    float tune_ = 0.0f;
    float fine_ = 0.0f;
    float detune_ = 0.0f;
    float spread_ = 0.5f;
    float reverse_ = 0.0f;
    float level_ = 1.0f;
    float countdown_ = 0.0f;
    float smoothed_count_ = 0.0f;
    float smoothing_;
    XorShift random_;
    bool kbt_ = true;
    Schmitt trig_;
    Schmitt reset_;
    bool key_ = false;
    bool trig_patched_ = false;
    bool reset_patched_ = false;
};

} // namespace rovivev::modules::kel::grains
