#pragma once

// Multiband: a stereo compressor over one to six bands. A crossover network
// splits the signal; each band has its own threshold, ratio, make-up gain,
// bypass and solo; attack, release, mix and output act on all of them. A
// cabled Key input drives the band detectors instead, split the same way.
// The band layout and settings are edited on the screen, which shares the
// module's Shared record.

#include "Multiband/bands.hpp"
#include "Multiband/screen.hpp"
#include "Multiband/shared.hpp"

#include "kelvane_module/abi.hpp"
#include "kelvane_module/module.hpp"

#include <array>
#include <cstdint>
#include <memory>
#include <span>

namespace multiband {

class Multiband : public kelvane_module::Module {
public:
    explicit Multiband(float sample_rate);

    static kelvane_module::Spec spec();
    static std::optional<kelvane_module::panel::Panel> panel();
    void tick(std::span<const float> in, std::span<float> out);
    void set_param(std::uint32_t index, float value);
    void reset() { settle(); }
    void connected(std::span<const bool> inputs);
    std::shared_ptr<kelvane_module::panel::Screen> screen() { return screen_; }

    const Shared& shared() const { return *shared_; }
    // Whether the old layout is still fading out.
    bool fading() const { return fading_; }

private:
    struct Value {
        float current = 0;
        float target = 0;
        void jump() { current = target; }
    };
    // A frozen layout that keeps playing while the new one fades in.
    struct Layout {
        Bands left, right, key;
        std::size_t count = 1;
        std::array<float, max_crossovers> freqs{};
        CrossoverCoefs coefs{};
    };

    void read();
    void settle();
    void make_coefs();
    // One step of a 5 ms glide; gives whether the value moved.
    bool glide(Value& v, float tolerance) const;
    void ramp(Value& v) const;

    std::shared_ptr<Shared> shared_;
    std::shared_ptr<MultibandScreen> screen_;
    float rate_;
    float glide_;
    float ramp_step_;
    float fade_step_;

    std::size_t target_count_ = 3;
    Layout now_;
    std::array<Value, max_crossovers> log_freqs_{};
    std::array<Value, max_bands> thresh_{}, gain_{}, slope_{}, bypass_{}, audible_{};
    Value mix_, output_;
    std::array<float, max_bands> reduction_{}, level_{}, applied_{};
    std::uint32_t seen_ = 0;
    bool fading_ = false;
    float fade_ = 0;
    Layout old_;
    std::array<float, max_bands> old_applied_{};
    float out_gain_ = 1;
    float attack_ = 0, release_ = 0;
    float attack_coef_ = 0, release_coef_ = 0;
    bool right_connected_ = false, key_connected_ = false;
    bool jump_ = true;
};

KELVANE_SCREEN_MODULE_ENTRY_POINTS(Multiband)

} // namespace multiband
