#pragma once

// What every built-in module has to stand: each sample rate with the knobs at
// their corners under loud noise with NaN and infinite bursts, stereo effects
// with R unpatched, no heap on the audio path, and set_param from another
// thread while it ticks.

#include "kel_testing/alloc_trap.hpp"
#include "kelvane_module/abi.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace built_in_test {

inline constexpr float rates[] = {22050, 32000, 44100, 48000, 96000, 192000};

enum class Corner { min, max, defaults };

inline const char* corner_name(Corner c) {
    return c == Corner::min ? "min" : c == Corner::max ? "max" : "defaults";
}

// ±100 V noise; every so often a burst of NaN and infinities.
class Noise {
public:
    explicit Noise(std::uint32_t seed) : random_(seed) {}

    float next() {
        ++n_;
        const std::uint32_t phase = n_ % 20011;
        if (phase < 7) {
            static constexpr float odd[] = {std::numeric_limits<float>::quiet_NaN(),
                                            std::numeric_limits<float>::infinity(),
                                            -std::numeric_limits<float>::infinity()};
            return odd[phase % 3];
        }
        return uniform_(random_);
    }

private:
    std::minstd_rand random_;
    std::uniform_real_distribution<float> uniform_{-100.0f, 100.0f};
    std::uint32_t n_ = 0;
};

// An instance made and freed through the module's C entry points.
template <class M> class Made {
public:
    using Entries = kelvane_module::abi::Entries<M>;

    explicit Made(float rate) : p_(Entries::create(rate)) {
        const auto spec = M::spec();
        in_.assign(spec.inputs.size(), 0.0f);
        out_.assign(spec.outputs.size(), 0.0f);
    }
    ~Made() { Entries::destroy(p_); }
    Made(const Made&) = delete;
    Made& operator=(const Made&) = delete;

    void set(std::uint32_t index, float value) { Entries::set_param(p_, index, value); }
    void connect(std::vector<std::uint8_t> flags) {
        Entries::connected(p_, flags.data(), static_cast<std::uint32_t>(flags.size()));
    }
    const std::vector<float>& tick() {
        Entries::tick(p_, in_.data(), out_.data());
        return out_;
    }
    std::vector<float>& in() { return in_; }
    const std::vector<float>& out() const { return out_; }
    bool failed() const { return Entries::of(p_)->inner.failed.load(); }
    M& module() { return Entries::of(p_)->inner.module; }
    void reset() { Entries::reset(p_); }

private:
    void* p_;
    std::vector<float> in_;
    std::vector<float> out_;
};

template <class M> std::vector<float> knobs_at(Corner corner) {
    std::vector<float> values;
    for (const auto& p : M::spec().params)
        values.push_back(corner == Corner::min   ? p.min
                         : corner == Corner::max ? p.max
                                                 : p.default_value);
    return values;
}

// Every rate × knob corner, two seconds of noise on every input: outputs stay
// finite and within `bound`, nothing allocates, the instance never fails.
template <class M> void survives_noise(float bound, double seconds = 2.0) {
    for (float rate : rates)
        for (Corner corner : {Corner::min, Corner::max, Corner::defaults}) {
            SCOPED_TRACE(std::string("rate ") + std::to_string(rate) + ", knobs " +
                         corner_name(corner));
            Made<M> m(rate);
            ASSERT_FALSE(m.failed());
            m.connect(std::vector<std::uint8_t>(m.in().size(), 1));
            const std::vector<float> knobs = knobs_at<M>(corner);
            EXPECT_NO_HEAP({
                for (std::uint32_t i = 0; i < knobs.size(); ++i)
                    m.set(i, knobs[i]);
            });
            Noise noise(static_cast<std::uint32_t>(rate) + static_cast<std::uint32_t>(corner));
            const auto n = static_cast<std::size_t>(seconds * rate);
            float worst = 0;
            bool finite = true;
            EXPECT_NO_HEAP({
                for (std::size_t s = 0; s < n; ++s) {
                    for (float& v : m.in())
                        v = noise.next();
                    for (float v : m.tick()) {
                        finite = finite && std::isfinite(v);
                        worst = std::max(worst, std::fabs(v));
                    }
                }
            });
            EXPECT_TRUE(finite);
            EXPECT_LE(worst, bound);
            EXPECT_FALSE(m.failed());
        }
}

// A stereo effect with R unpatched plays L on both sides: the same as an
// instance with R patched and fed L, whatever arrives at R.
template <class M>
void feeds_left_to_both(std::size_t left_input, std::size_t right_input,
                        std::size_t samples = 48000) {
    Made<M> open(48000);
    Made<M> patched(48000);
    std::vector<std::uint8_t> flags(open.in().size(), 1);
    patched.connect(flags);
    flags[right_input] = 0;
    open.connect(flags);
    std::minstd_rand other(3);
    std::uniform_real_distribution<float> volts(-5.0f, 5.0f);
    for (std::size_t s = 0; s < samples; ++s) {
        for (std::size_t i = 0; i < open.in().size(); ++i)
            open.in()[i] = patched.in()[i] = volts(other);
        open.in()[right_input] = volts(other);
        patched.in()[right_input] = patched.in()[left_input];
        open.tick();
        patched.tick();
        ASSERT_EQ(open.out(), patched.out()) << "sample " << s;
    }
}

// set_param from an editor thread while the audio thread ticks.
template <class M> void takes_params_from_another_thread() {
    Made<M> m(48000);
    const auto spec = M::spec();
    std::atomic<bool> done{false};
    std::thread editor([&] {
        std::minstd_rand random(11);
        std::uint32_t n = 0;
        while (!done.load()) {
            const auto i = static_cast<std::uint32_t>(n++ % spec.params.size());
            std::uniform_real_distribution<float> v(spec.params[i].min, spec.params[i].max);
            m.set(i, v(random));
        }
    });
    Noise noise(5);
    bool finite = true;
    for (int s = 0; s < 48000; ++s) {
        for (float& v : m.in())
            v = std::clamp(noise.next(), -10.0f, 10.0f);
        for (float v : m.tick())
            finite = finite && std::isfinite(v);
    }
    done.store(true);
    editor.join();
    EXPECT_TRUE(finite);
    EXPECT_FALSE(m.failed());
}

} // namespace built_in_test
