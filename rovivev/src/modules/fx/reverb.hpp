#pragma once

// The legacy stereo reverb: an input filter and pre-delay, four input
// diffusers and a two-half tank with modulated diffusers and damping, all in
// one circular memory addressed relative to a position that moves back by one
// sample every tick.

#include "modules/common/frames_by_tick.hpp"
#include "rovivev/module.hpp"

#include <array>
#include <cmath>
#include <cstdint>
#include <memory>

namespace rovivev::modules::fx::reverb {

// Every place in the memory, as an offset from the position (at the running rate).
struct Offsets {
    unsigned input = 0;    // input filter write
    unsigned predelay = 0; // pre-delay end, diffuser 1 input and write
    unsigned d1_read = 0;
    unsigned d2_write = 0;
    unsigned d2_read = 0; // also diffuser 3's write
    unsigned d3_read = 0;
    unsigned d4_write = 0;
    unsigned d4_read = 0;
    unsigned cross1 = 0;
    unsigned a_in = 0;
    unsigned a_read = 0;
    unsigned a_mod = 0;
    unsigned c_in = 0;
    unsigned c_read = 0;
    unsigned damp1 = 0;
    unsigned cross2 = 0;
    unsigned b_in = 0;
    unsigned b_read = 0;
    unsigned b_mod = 0;
    unsigned d_in = 0;
    unsigned d_read = 0;
    unsigned damp2 = 0;
    unsigned tank_end = 0;
    std::array<unsigned, 7> left{};
    std::array<unsigned, 7> right{};
};

// The offsets of a room size (mode 0..3) at a sample rate.
Offsets offsets_for(unsigned mode, float rate);

class Reverb final : public module::Module {
public:
    static constexpr std::size_t memory_size = 65536;
    // Null when the memory cannot be had.
    static module::Box create(const Context& ctx);
    explicit Reverb(std::unique_ptr<float[]> memory) : memory_(std::move(memory)) {}

    std::size_t n_in() const override { return 2; }
    std::size_t n_out() const override { return 2; }
    void tick(std::span<const float> in, std::span<float> out, const Context& ctx) override;
    KEL_TICKS_FRAMES;
    void set_param(std::size_t knob, float value) override;
    void set_mode(std::size_t mode, std::uint8_t value) override;

    // Recomputes the loop gain, filters, diffusion and modulation for a rate.
    void update(float rate);

    float loop_gain() const { return b_; }
    const Offsets& offsets() const { return offsets_; }

private:
    float& cell(unsigned offset) { return memory_[(position_ + offset) & 0xFFFFu]; }

    std::unique_ptr<float[]> memory_;
    std::uint16_t position_ = 0;
    unsigned mode_ = 0;
    unsigned cached_mode_ = ~0u;
    float cached_rate_ = NAN;
    Offsets offsets_;
    float in_a_ = 0.0f;   // input filter: 1 - e
    float in_e_ = 0.0f;   // and e
    float damp_a_ = 0.0f; // damping: (1 - f) b
    float damp_f_ = 0.0f; // and f
    float b_ = 0.0f;
    float d1_ = 0.0f;
    float d2_ = 0.0f;
    float u_ = 0.0f;
    float y1_ = 0.0f;
    float y2_ = 0.0f;
    float phase_ = 0.0f;
    float mod_step_ = 0.0f;
    float mod_depth_ = 0.0f;
    float time_ = 64.0f;
    float bright_ = 64.0f;
    float mix_ = 64.0f;
    float dry_ = 1.0f;
    float wet_ = 1.0f;
    bool on_ = true;
};

} // namespace rovivev::modules::fx::reverb
