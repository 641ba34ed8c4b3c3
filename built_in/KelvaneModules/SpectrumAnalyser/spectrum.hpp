#pragma once

// Spectrum: a stereo pass-through whose screen shows the spectrum of the mono
// sum, smoothed over time, with a falling peak trace, a log or linear axis, a
// readout under the pointer and a freeze toggle. Two lights show the held
// input level and clipping.

#include "built_in/analysis.hpp"
#include "kelvane_module/abi.hpp"
#include "kelvane_module/module.hpp"
#include "kelvane_module/screen.hpp"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <vector>

namespace spectrum {

// What the module writes and the screen reads, each cell whole.
struct Ring {
    built_in::SampleRing samples; // (L + R) / 2 × gain
    const float sample_rate;
    std::atomic<float> floor{-96};
    std::atomic<float> smooth{0.7f};
    std::atomic<float> scale{0}; // below 0.5 a logarithmic axis
    std::atomic<float> hold{0};  // from 0.5 the peak trace shows

    explicit Ring(float rate) : sample_rate(rate) {}
};

class SpectrumScreen : public kelvane_module::panel::Screen {
public:
    explicit SpectrumScreen(std::shared_ptr<Ring> ring);

    void draw(kelvane_module::panel::Drawing& drawing) override;
    bool pointer(const kelvane_module::panel::PointerEvent& event) override;

    // The curve's value over lo..hi Hz: interpolated between two bins when
    // the span is narrower than a bin, else the largest bin in it.
    static float level(const Ring& ring, std::span<const float> curve, float lo, float hi);

private:
    struct View {
        std::vector<float> smoothed = std::vector<float>(built_in::analysis_bins, -200.0f);
        std::vector<float> peaks = std::vector<float>(built_in::analysis_bins, -200.0f);
        built_in::Fft fft;
        bool hover = false;
        float hover_x = 0, hover_y = 0;
        bool frozen = false;
    };
    void analyse();

    std::shared_ptr<Ring> ring_;
    std::mutex lock_;
    bool poisoned_ = false; // a throw left the view half changed
    View view_;
};

class Spectrum : public kelvane_module::Module {
public:
    explicit Spectrum(float sample_rate);

    static kelvane_module::Spec spec();
    static std::optional<kelvane_module::panel::Panel> panel();
    void tick(std::span<const float> in, std::span<float> out);
    void set_param(std::uint32_t index, float value);
    void reset() {}
    void connected(std::span<const bool> inputs);
    std::uint32_t lights(std::span<float> out);
    std::shared_ptr<kelvane_module::panel::Screen> screen() { return screen_; }

private:
    std::shared_ptr<Ring> ring_;
    std::shared_ptr<SpectrumScreen> screen_;
    std::atomic<float> gain_{1};
    float level_ = 0;
    float decay_;
    std::atomic<bool> right_connected_{true};
};

KELVANE_SCREEN_MODULE_ENTRY_POINTS(Spectrum)

} // namespace spectrum
