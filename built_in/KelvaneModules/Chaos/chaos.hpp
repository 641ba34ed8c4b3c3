#pragma once

// Chaos: a chaotic low-frequency source. It integrates one of four strange
// attractors and puts out the orbit's three coordinates, centred and scaled to
// about ±1 by a calibration that follows the Chaos knob, plus a gate on the
// sign of the first. The screen plots the recent orbit as a fading trail.

#include "kelvane_module/abi.hpp"
#include "kelvane_module/module.hpp"
#include "kelvane_module/screen.hpp"

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace chaos {

// One attractor's calibration at a Chaos value: its parameter, the centre and
// scale that map the orbit onto ±1, and the attractor time of one Rate cycle.
struct Form {
    double parameter = 0;
    double cx = 0, cy = 0, cz = 0;
    double sx = 1, sy = 1, sz = 1;
    double period = 1;

    static Form of(std::uint32_t attractor, double chaos);
};

inline constexpr std::uint32_t attractor_count = 4;
inline constexpr std::size_t trail_length = 512;

// The attractor's name as the screen and the Attractor knob show it.
const char* attractor_name(std::uint32_t attractor);
// Where the orbit (re)starts.
std::array<double, 3> start_point(std::uint32_t attractor);

// The recent orbit, written by the audio thread and read by the screen, each
// word on its own.
struct Trail {
    std::array<std::array<std::atomic<float>, 3>, trail_length> points{};
    std::atomic<std::uint64_t> written{0};
    // `written` at the last restart: older points are not shown.
    std::atomic<std::uint64_t> start{0};
    std::atomic<std::uint32_t> attractor{0};
    std::array<std::atomic<float>, 3> latest{};
};

// The 16-sided polygon of radius r around (x, y).
std::vector<kelvane_module::panel::Point> dot(float x, float y, float r);

class ChaosScreen : public kelvane_module::panel::Screen {
public:
    explicit ChaosScreen(std::shared_ptr<const Trail> trail) : trail_(std::move(trail)) {}

    void draw(kelvane_module::panel::Drawing& drawing) override;
    bool pointer(const kelvane_module::panel::PointerEvent& event) override;

    std::uint32_t view() const { return view_.load(std::memory_order_relaxed); }

private:
    std::shared_ptr<const Trail> trail_;
    std::atomic<std::uint32_t> view_{0};
};

class Chaos : public kelvane_module::Module {
public:
    explicit Chaos(float sample_rate);

    static kelvane_module::Spec spec();
    static std::optional<kelvane_module::panel::Panel> panel();
    void tick(std::span<const float> in, std::span<float> out);
    void set_param(std::uint32_t index, float value);
    void reset();
    std::uint32_t lights(std::span<float> out);
    std::shared_ptr<kelvane_module::panel::Screen> screen() { return screen_; }

private:
    void restart();
    // Applies knob values stored by set_param since the last sample.
    void follow_knobs();

    std::shared_ptr<Trail> trail_;
    std::shared_ptr<ChaosScreen> screen_;
    double sample_rate_;

    // Knob values as set_param stores them, from whichever thread.
    std::atomic<std::uint32_t> attractor_knob_{0};
    std::atomic<float> rate_knob_{0.5f};
    std::atomic<float> chaos_knob_{0.5f};
    std::atomic<float> level_knob_{5.0f};

    Form form_;
    std::uint32_t attractor_ = 0;
    double chaos_ = 0.5;
    double x_, y_, z_;
    double trail_step_ = 0;
    bool gate_ = false;
    bool reset_high_ = false;
};

KELVANE_SCREEN_MODULE_ENTRY_POINTS(Chaos)

} // namespace chaos
