#pragma once

// EQ: an eight-band stereo parametric equaliser whose bands are edited on its
// screen. Knob changes glide, a band that changes shape fades out and in, and
// the last output samples feed the screen's spectrum.

#include "built_in/analysis.hpp"
#include "kelvane_module/abi.hpp"
#include "kelvane_module/module.hpp"
#include "kelvane_module/screen.hpp"

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <span>

namespace eq {

inline constexpr std::size_t band_count = 8;
inline constexpr std::size_t knob_count = 2 + 5 * band_count;
inline constexpr float flat_q = 0.70710677f;

enum Shape : std::uint32_t {
    off = 0,
    bell = 1,
    low_shelf = 2,
    high_shelf = 3,
    low_cut = 4,
    high_cut = 5,
    notch = 6,
    band_pass = 7,
};

inline bool has_gain(std::uint32_t shape) {
    return shape == bell || shape == low_shelf || shape == high_shelf;
}
inline bool is_cut(std::uint32_t shape) {
    return shape == low_cut || shape == high_cut;
}

// Knob indices of band n (0 to 7).
inline constexpr std::uint32_t shape_knob(std::size_t n) {
    return static_cast<std::uint32_t>(2 + 5 * n);
}
inline constexpr std::uint32_t freq_knob(std::size_t n) {
    return shape_knob(n) + 1;
}
inline constexpr std::uint32_t gain_knob(std::size_t n) {
    return shape_knob(n) + 2;
}
inline constexpr std::uint32_t q_knob(std::size_t n) {
    return shape_knob(n) + 3;
}
inline constexpr std::uint32_t slope_knob(std::size_t n) {
    return shape_knob(n) + 4;
}

const char* shape_label(std::uint32_t shape);

// The value a knob stores: clamped to its range, choices rounded; none for an
// unknown index or a value that is not finite.
std::optional<float> value_rule(std::size_t index, float value);

struct Band {
    std::uint32_t shape = 0;
    std::uint32_t slope = 0;
    float freq = 0;
    float gain = 0;
    float q = 1;
};

// What the module and its screen hold together. Knob cells are written by the
// host and the screen and read by the audio thread, each whole; `version`
// moves after a change is stored.
struct Shared {
    std::array<std::atomic<float>, knob_count> values{};
    built_in::SampleRing ring; // the mono output
    std::atomic<std::uint32_t> version{0};
    const float rate;

    explicit Shared(float working_rate);

    // Stores by the value rule; leaves `version` to the caller.
    void put(std::size_t index, float value);
    float get(std::size_t index) const { return values[index].load(std::memory_order_relaxed); }
    void changed() { version.fetch_add(1, std::memory_order_release); }
    Band band(std::size_t n) const;
};

// One trapezoidal state-variable section.
struct Stage {
    float g = 0.1f, k = 1, a1 = 0, a2 = 0, a3 = 0, m0 = 1, m1 = 0, m2 = 0;
};

struct Stages {
    std::array<Stage, 4> stage{};
    std::uint32_t count = 0; // the stages in use come first
};

// The sections of a band; pure.
Stages settings(std::uint32_t shape, std::uint32_t slope, float freq, float gain, float q,
                float rate);

// The exact magnitude in dB (floored at 1e-9) of `stages` at `freq`: 0 with
// no stage in use.
float response_db(const Stages& stages, float freq, float rate);

class EqScreen;

class Equaliser : public kelvane_module::Module {
public:
    explicit Equaliser(float sample_rate);

    static kelvane_module::Spec spec();
    static std::optional<kelvane_module::panel::Panel> panel();
    void tick(std::span<const float> in, std::span<float> out);
    void set_param(std::uint32_t index, float value);
    void reset();
    void connected(std::span<const bool> inputs);
    std::shared_ptr<kelvane_module::panel::Screen> screen();

private:
    struct BandState {
        std::uint32_t target_shape = 0, target_slope = 0, shape = 0, slope = 0;
        float log_freq = 0, target_log_freq = 0;
        float gain = 0, target_gain = 0;
        float log_q = 0, target_log_q = 0;
        Stages stages{};
        float fade = 0;
        bool dirty = true;
    };
    // Integrator pairs per channel, band and stage.
    using ChannelState = std::array<std::array<std::array<float, 2>, 4>, band_count>;

    void read();
    void settle();
    void update(std::size_t n);
    float run(std::size_t channel, float x);
    bool glide(float& current, float target) const;
    void clear_band(std::size_t n);

    std::array<ChannelState, 2> state_{};
    float level_ = 0, target_level_ = 0, gain_ = 1;
    std::shared_ptr<Shared> shared_;
    std::shared_ptr<EqScreen> screen_;
    std::array<BandState, band_count> bands_{};
    float rate_;
    float glide_;
    float fade_step_;
    std::uint32_t seen_ = 0;
    bool right_connected_ = false;
    bool jump_ = true;
};

// The screen: a graph of the bands' responses over the output spectrum, a
// point per band to drag, and a strip with the selected band's controls.
class EqScreen : public kelvane_module::panel::Screen {
public:
    explicit EqScreen(std::shared_ptr<Shared> shared);
    ~EqScreen() override;

    void draw(kelvane_module::panel::Drawing& drawing) override;
    bool pointer(const kelvane_module::panel::PointerEvent& event) override;
    std::optional<float> knob(std::size_t index) override;

    // Turns the first band that is Off into a band at (x, y); none when all are on.
    std::optional<std::size_t> add(float x, float y);
    void remove(std::size_t band);

private:
    struct Ui;
    struct View;
    void strip_press(Ui& ui, std::size_t band, float x, float y);

    std::shared_ptr<Shared> shared_;
    std::mutex lock_;
    bool poisoned_ = false; // a throw left the view state half changed
    std::unique_ptr<Ui> ui_;
};

KELVANE_SCREEN_MODULE_ENTRY_POINTS(Equaliser)

} // namespace eq
