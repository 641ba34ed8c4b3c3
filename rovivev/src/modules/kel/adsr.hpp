/*
 * An envelope started by a gate, a retrigger input or the keyboard. One segment runs at a time,
 * described by stage_, start_, target_ and progress_.
 */
#pragma once

// "kel/ADSR": envelope with velocity, curve and three modes (ADSR, AD, Loop).

#include "modules/kel/conventions.hpp"
#include "rovivev/module.hpp"

#include <cstdint>

namespace rovivev::modules::kel::adsr {

class Adsr final : public module::Module {
public:
    std::size_t n_in() const override { return 2; }
    std::size_t n_out() const override { return 3; }
    void tick(std::span<const float> in, std::span<float> out, const Context& ctx) override;
    void set_param(std::size_t knob, float value) override;

private:
    enum Stage : std::uint8_t { idle, attack, decay, sustain, release };
    enum Mode : std::uint8_t { mode_adsr, mode_ad, mode_loop };

    void begin(Stage stage, float target);
    void advance(float dt);

    float attack_ = 0.005f;
    float decay_ = 0.2f;
    float release_ = 0.3f;
    float sustain_ = 0.7f;
    float curve_ = 0.5f;
    float velocity_ = 0.0f;
    // level_ moves from start_ to target_ while progress_ goes from 0 to 1.
    float start_ = 0.0f;
    float target_ = 0.0f;
    float progress_ = 0.0f;
    float level_ = 0.0f;
    Pulse eoc_;
    // May hold a choice past mode_loop; tick() sorts that out.
    std::uint8_t mode_ = mode_adsr;
    std::uint8_t stage_ = idle;
    // Lets the keyboard act as a gate beside input 0.
    bool kb_ = true;
    Schmitt gate_;
    Schmitt retrig_;
    KeyGate key_;
};

} // namespace rovivev::modules::kel::adsr
