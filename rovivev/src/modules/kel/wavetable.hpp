#pragma once

// "kel/Wavetable": plays a band-limited wavetable bank (one of the nine built-in
// banks or the module's table file) with a scannable table position and hard sync.

#include "modules/kel/oscillator.hpp"
#include "rovivev/module.hpp"
#include "rovivev/modules/kel/wavetables.hpp"

#include <memory>

namespace rovivev::modules::kel::wavetable {

class Wavetable final : public module::Module {
public:
    // Builds the built-in banks when this is the first user.
    Wavetable();

    std::size_t n_in() const override { return 4; }
    std::size_t n_out() const override { return 1; }
    void tick(std::span<const float> in, std::span<float> out, const Context& ctx) override;
    void set_param(std::size_t knob, float value) override;
    std::optional<std::string> set_file(std::string_view name) override;
    std::size_t n_lights() const override { return 1; }
    void lights(std::span<float> out) override;

private:
    const wavetables::Bank* bank() const;

    const std::array<wavetables::Bank, wavetables::built_in_count>* banks_;
    std::shared_ptr<const wavetables::Bank> user_;
    std::size_t table_ = 0;
    OscPitch pitch_;
    float position_ = 0.0f;
    float cv_ = 1.0f;
    float phase_ = 0.0f;
    SyncInput sync_;
    float held_ = 0.0f;
    float shown_ = 0.0f;
    bool step_ = false;
};

} // namespace rovivev::modules::kel::wavetable
