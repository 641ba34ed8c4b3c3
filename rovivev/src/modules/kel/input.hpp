#pragma once

// "kel/In": reads a stereo pair of the channel frame: the effects send, the
// host's main input or its sidechain.

#include "modules/kel/conventions.hpp"
#include "rovivev/module.hpp"

#include <cstdint>

namespace rovivev::modules::kel::input {

class In final : public module::Module {
public:
    std::size_t n_in() const override { return 0; }
    std::size_t n_out() const override { return 2; }
    void tick(std::span<const float> in, std::span<float> out, const Context& ctx) override;
    void set_param(std::size_t knob, float value) override;
    std::uint8_t role() const override { return module::input; }

private:
    std::uint32_t first_channel_ = 8;
    float level_ = 1.0f;
};

} // namespace rovivev::modules::kel::input
