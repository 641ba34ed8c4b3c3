#pragma once

// "kel/Vocoder": channel vocoder of 8 to 32 bands. A bank of band-passes and
// envelope followers analyses the modulator; a second bank, optionally
// shifted, splits the carrier (an internal sawtooth at the key's pitch when
// no carrier is patched), and each carrier band is weighted by its envelope.

#include "modules/kel/conventions.hpp"
#include "modules/kel/svf_core.hpp"
#include "rovivev/module.hpp"

#include <array>
#include <cstdint>

namespace rovivev::modules::kel::vocoder {

inline constexpr std::size_t max_bands = 32;

// Two identical trapezoidal band-pass stages in series, unity gain at the centre.
struct BandCoefs {
    SvfCoefs svf;
    float k = 2.0f;

    static BandCoefs of(float g, float k) { return {SvfCoefs::of(g, k), k}; }
};

struct BandState {
    std::array<float, 4> s{}; // stage one s1, s2, stage two s1, s2

    float run(const BandCoefs& c, float x);
};

// Centre of band i of n: 80 Hz to 12 kHz in equal ratios.
float centre_hz(std::uint32_t i, std::uint32_t n);

class Vocoder final : public module::Module {
public:
    explicit Vocoder(float rate);

    std::size_t n_in() const override { return 6; }
    std::size_t n_out() const override { return 1; }
    void tick(std::span<const float> in, std::span<float> out, const Context& ctx) override;
    void set_param(std::size_t knob, float value) override;
    void seed(std::uint32_t s) override { random_.seed(s); }
    void set_connected(std::span<const bool> connected) override {
        carrier_patched_ = patched(connected, 0);
    }

    // The weight of carrier band i (+1, -1, or 0 where its shifted centre is out of range).
    float band_gain(std::size_t i) const { return band_gain_[i]; }

private:
    void update(std::span<const float> in, const Context& ctx);
    float saw(const Context& ctx);

    std::array<BandState, max_bands> mod_state_{};
    std::array<BandState, max_bands> car_state_{};
    std::array<BandCoefs, max_bands> mod_coefs_{};
    std::array<BandCoefs, max_bands> car_coefs_{};
    std::array<float, max_bands> env_{};
    std::array<float, max_bands> attack_coef_{};
    std::array<float, max_bands> release_coef_{};
    std::array<float, max_bands> band_gain_{};
    std::uint32_t band_choice_ = 2; // 16 bands
    MixGains mix_ = MixGains::of(1.0f);
    // What the coefficients were made for; no bands yet, so the first sample makes them.
    std::uint32_t cached_bands_ = 0;
    float cached_width_ = 0.0f;
    float cached_shift_ = 0.0f;
    float cached_attack_ = 0.0f;
    float cached_release_ = 0.0f;
    std::uint32_t update_counter_ = 0;
    float shift_ = 0.0f; // semitones
    float width_ = 1.0f;
    float attack_ = 0.002f;
    float release_ = 0.04f;
    float noise_ = 0.05f;
    float level_ = 1.0f;
    float emphasis_lp_ = 0.0f;
    float emphasis_coef_;
    float saw_phase_ = 0.0f;
    XorShift random_;
    bool emphasis_ = true;
    Schmitt freeze_;
    bool carrier_patched_ = false;
};

} // namespace rovivev::modules::kel::vocoder
