/*
 * Runs a stereo delay whose two lines feed each other, so repeats swap sides. set_param leaves
 * settings in atomic zones; compute glides towards them sample by sample, filters and limits what
 * crosses over, writes and reads both lines, and blends the result with the input. init has to run
 * before compute, since it sets the rate-dependent coefficients and allocates the lines.
 */
#include "built_in/pingpong.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace kelvane_faust_pingpong {

namespace {

// Limits for set_param, indexed by zone in the order of init's defaults. The sliders repeat these
// numbers, so change both together.
constexpr float lows[] = {10, 0, 300, 20, 0, 0, 0};
constexpr float highs[] = {2000, 110, 18000, 2000, 100, 100, 1};

// A NaN let into the lines would go round the feedback path for good.
float finite_or_zero(float v) {
    return std::isfinite(v) ? v : 0.0f;
}

} // namespace

void PingPongDsp::build_user_interface_static(kelvane_module::faust::UI& ui) {
    ui.open_vertical_box("PingPong");
    ui.declare(time, "1", "");
    ui.declare(time, "scale", "log");
    ui.declare(time, "unit", "ms");
    ui.add_vertical_slider("Time", time, 375, 10, 2000, 0.1f);
    ui.declare(feedback, "2", "");
    ui.declare(feedback, "unit", "%");
    ui.add_vertical_slider("Feedback", feedback, 55, 0, 110, 1);
    ui.declare(tone, "3", "");
    ui.declare(tone, "scale", "log");
    ui.declare(tone, "unit", "Hz");
    ui.add_vertical_slider("Tone", tone, 6000, 300, 18000, 1);
    ui.declare(low_cut, "4", "");
    ui.declare(low_cut, "scale", "log");
    ui.declare(low_cut, "unit", "Hz");
    ui.add_vertical_slider("Low Cut", low_cut, 80, 20, 2000, 1);
    ui.declare(width, "5", "");
    ui.declare(width, "unit", "%");
    ui.add_vertical_slider("Width", width, 100, 0, 100, 1);
    ui.declare(mix, "6", "");
    ui.declare(mix, "unit", "%");
    ui.add_vertical_slider("Mix", mix, 40, 0, 100, 1);
    ui.declare(stereo, "7", "");
    ui.add_check_button("Stereo", stereo);
    ui.close_box();
}

void PingPongDsp::metadata(kelvane_module::faust::Meta& m) const {
    m.declare("name", "PingPong");
    m.declare("category", "fx");
    m.declare("vendor", "Kelvane");
    m.declare("input_names", "L, R");
    m.declare("output_names", "L, R");
    m.declare("description", "A ping-pong delay: each repeat comes from the other side, a little "
                             "quieter, darker and thinner.");
    m.declare("version", "2.0");
    m.declare("filename", "PingPong.dsp");
}

void PingPongDsp::init(int sample_rate) {
    fs_ = std::min(192000.0f, std::max(1.0f, float(sample_rate)));
    // a_ gives a time constant of 1 / 44.1 s, about 23 ms. b_ is a_ / 100, so gliding with it also
    // turns percent into a fraction: 55 settles at 0.55.
    a_ = 44.1f / fs_;
    p_ = 1 - a_;
    b_ = 0.441f / fs_;
    w_ = std::numbers::pi_v<float> / fs_;
    e_ = std::exp(-12.5f / fs_);
    m_ = 0.001f * fs_;
    for (std::uint32_t z = 0; z < zone_count; ++z)
        zones_[z].store(std::array<float, zone_count>{375, 55, 6000, 80, 100, 40, 0}[z],
                        std::memory_order_relaxed);
    for (auto& line : lines_)
        line.assign(line_size, 0.0f);
    instance_clear();
}

void PingPongDsp::instance_clear() {
    // The smoothed values restart from zero, not from the zones, so after a clear the mix fades in
    // and the delay sweeps up to its time.
    width_ = tone_ = low_cut_ = fb_ = mix_ = delay_ = 0;
    for (auto& line : lines_)
        std::fill(line.begin(), line.end(), 0.0f);
    paths_ = {};
    counter_ = 0;
}

void PingPongDsp::set_param(std::uint32_t zone, float value) {
    if (zone >= zone_count || !std::isfinite(value))
        return;
    float v = std::clamp(value, lows[zone], highs[zone]);
    if (zone == stereo)
        v = std::round(v);
    zones_[zone].store(v, std::memory_order_relaxed);
}

void PingPongDsp::compute(int count, const float* const* inputs, float* const* outputs) {
    auto zone = [&](Zone z) { return zones_[z].load(std::memory_order_relaxed); };
    const bool separate = int(zone(stereo)) != 0;
    // At 192 kHz, 2000 ms would be 384000 samples, so the upper limit cuts the time to about 1365
    // ms there.
    const float time_target = std::clamp(zone(time) * m_, 2.0f, 262142.0f);
    // Tone and Low Cut stay below the Nyquist frequency, where the warping
    // turns over.
    const float top = 0.45f * fs_;
    // Masking replaces a modulo, which needs line_size to be a power of two. counter_ may then
    // overflow without upsetting the index.
    constexpr std::uint32_t mask = line_size - 1;
    for (int i = 0; i < count; ++i) {
        const float l = finite_or_zero(inputs[0][i]);
        const float r = finite_or_zero(inputs[1][i]);
        width_ = p_ * width_ + b_ * zone(width);
        tone_ = p_ * tone_ + a_ * zone(tone);
        low_cut_ = p_ * low_cut_ + a_ * zone(low_cut);
        fb_ = p_ * fb_ + b_ * zone(feedback);
        mix_ = p_ * mix_ + b_ * zone(mix);
        // tone_ and low_cut_ are 0 after a clear, but have taken one step by now, so neither
        // tangent is zero.
        const float kt = 1 / std::tan(w_ * std::min(tone_, top));
        const float kc = 1 / std::tan(w_ * std::min(low_cut_, top));
        const float g = std::clamp(fb_, 0.0f, 1.1f);
        delay_ = e_ * delay_ + (1 - e_) * time_target;
        const int d = int(delay_);
        const float f = delay_ - std::floor(delay_);
        const auto i0 = std::uint32_t(std::clamp(d, 0, 262145));
        const auto i1 = std::uint32_t(std::clamp(d + 1, 0, 262145));

        // Each line is fed from the other line's last two readings.
        std::array<float, 2> fed;
        for (std::size_t s = 0; s < 2; ++s) {
            Path& path = paths_[s];
            const Path& other = paths_[1 - s];
            // One-pole low-pass, then high-pass, in bilinear form. The high-pass needs the
            // previous path.lp, so that is replaced afterwards.
            const float lp = (other.y1 + other.y2 - (1 - kt) * path.lp) / (1 + kt);
            path.hp = (kc * (lp - path.lp) - (1 - kc) * path.hp) / (1 + kc);
            path.lp = lp;
            // tanh holds the feedback within 10 either way, so 110 % swells to a ceiling instead
            // of growing without end.
            fed[s] = 10 * std::tanh(0.1f * g * path.hp);
        }
        // Without stereo the mono sum enters the first line alone, so echoes start on the left and
        // then alternate.
        const float into[2] = {separate ? l : (l + r) * 0.5f, separate ? r : 0.0f};
        std::array<float, 2> y;
        for (std::size_t s = 0; s < 2; ++s) {
            std::vector<float>& line = lines_[s];
            line[counter_ & mask] = fed[s] + into[s];
            y[s] = (1 - f) * line[(counter_ - i0) & mask] + f * line[(counter_ - i1) & mask];
        }
        for (std::size_t s = 0; s < 2; ++s) {
            paths_[s].y2 = paths_[s].y1;
            paths_[s].y1 = y[s];
        }
        // Width 1 gives each side its own line; width 0 gives both the average of the two.
        outputs[0][i] = 0.5f * ((1 + width_) * y[0] + (1 - width_) * y[1]) * mix_ + l * (1 - mix_);
        outputs[1][i] = 0.5f * ((1 - width_) * y[0] + (1 + width_) * y[1]) * mix_ + r * (1 - mix_);
        ++counter_;
    }
}

} // namespace kelvane_faust_pingpong
