#pragma once

#include "modules/common/frames_by_tick.hpp"
#include "rovivev/module.hpp"

#include <array>
#include <cstdint>

namespace rovivev::modules::osc::dx_router {

// One FM algorithm: which operator outputs feed each operator's FM input,
// which sum to the main output, and the feedback path.
struct Routing {
    std::uint8_t fb_in;              // 0-based operator whose output is fed back
    std::uint8_t fb_out;             // 0-based output that receives it
    std::array<std::uint8_t, 6> mod; // bit j selects In(j+1)
    std::uint8_t carriers;
    std::uint8_t fb_table; // 0..3: feedback tables A to D
};

extern const std::array<Routing, 32> routings;

// Routes six operators by one of 32 algorithms, with operator feedback.
class DXRouter final : public module::Module {
public:
    DXRouter() { prepare_feedback(); }
    std::size_t n_in() const override { return 6; }
    std::size_t n_out() const override { return 7; }
    void tick(std::span<const float> in, std::span<float> out, const Context& ctx) override;
    KEL_TICKS_FRAMES;
    bool routes() const override { return true; }
    std::uint64_t route_inputs(std::size_t out) const override;
    void tick_routes(std::uint64_t outputs, std::span<const float* const> in,
                     std::span<float* const> out, std::size_t first, std::size_t count) override;
    void set_param(std::size_t knob, float value) override;

private:
    void prepare_feedback();

    std::uint8_t algorithm_ = 0;
    std::uint8_t feedback_ = 0;
    float feedback_amount_ = 0.0f; // of the feedback table at feedback_
};

} // namespace rovivev::modules::osc::dx_router
