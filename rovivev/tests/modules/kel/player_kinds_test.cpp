// The oscillator, sample and formula kinds: made by the factory with their spec's
// port counts, and running without touching the heap.

#include "rig.hpp"

#include "kel_testing/alloc_trap.hpp"
#include "rovivev/modules/kel/samples.hpp"
#include "support/wav_file.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string_view>

using kel_rig::Rig;

namespace {

// Both tests below walk this list, so a kind added here gets the port count check and the heap
// check.
constexpr std::string_view kinds[] = {"kel/VCO", "kel/Wavetable", "kel/Sampler", "kel/Grains",
                                      "kel/Expr"};

TEST(KelPlayerKinds, MadeWithTheSpecsPortCounts) {
    for (std::string_view kind : kinds) {
        for (float rate : {44100.0f, 96000.0f}) {
            rovivev::module::Box m = rovivev::modules::create(kind, rovivev::Context(rate));
            // An empty Box has to stop the test here, because the next checks dereference it.
            ASSERT_TRUE(m) << kind;
            const auto& spec = kel_rig::spec_of(kind);
            EXPECT_EQ(m->n_in(), spec.inputs.size()) << kind;
            EXPECT_EQ(m->n_out(), spec.outputs.size()) << kind;
        }
    }
}

// Drives every input with ramps and square waves (pitch sweeps, gates and sync
// edges), moves every knob end to end and back, and checks that the audio-thread
// calls never allocate or free and the outputs stay finite.
TEST(KelPlayerKinds, AudioThreadCallsDoNotAllocate) {
    namespace smp = rovivev::modules::kel::samples;
    kel_test::TempDir dir;
    smp::set_folder(dir.path());
    // 6000 values make 3000 frames as the two channels of a.wav and 6000 frames as the single
    // channel of b.wav, so the bank mixes channel counts and rates.
    std::vector<double> noise(2 * 3000);
    for (std::size_t i = 0; i < noise.size(); ++i)
        noise[i] = std::sin(static_cast<double>(i * i % 977));
    kel_test::write_file(dir.path() / "Kit" / "a.wav", kel_test::wav_file(noise, 2, 44100));
    kel_test::write_file(dir.path() / "Kit" / "b.wav", kel_test::wav_file(noise, 1, 96000));
    for (std::string_view kind : kinds) {
        Rig r(kind);
        if (kind == "kel/Sampler" || kind == "kel/Grains") {
            ASSERT_EQ(r.m->set_file("Kit"), std::nullopt);
        }
        if (kind == "kel/Expr") {
            ASSERT_EQ(r.m->set_text("if(x2, fold(x1 * k1 + t, 3), clip(y + x3 ^ 2, -k2, hz(x4)))"),
                      std::nullopt);
        }
        r.m->seed(3);
        std::array<bool, 16> all{};
        all.fill(true);
        // The flags array has 16 entries, so a kind listed above may have at most 16 inputs.
        r.m->set_connected(std::span<const bool>(all.data(), r.spec.inputs.size()));
        bool finite = true;
        auto drive = [&] {
            for (int i = 0; i < 6000; ++i) {
                // Input 0 climbs from -2 to just under 3 every 1000 ticks. The others switch
                // between -3 and 10 with half periods of 48, 59, 70 and so on, so their edges
                // drift against each other.
                for (std::size_t k = 0; k < r.in.size(); ++k)
                    r.in[k] = k == 0 ? static_cast<float>(i % 1000) / 200.0f - 2.0f
                                     : ((i / (37 + 11 * static_cast<int>(k))) % 2 ? 10.0f : -3.0f);
                // 6000 / 750 gives eight rounds: minimum, maximum, default, and so on, ending on
                // the maximum.
                if (i % 750 == 0)
                    for (std::size_t k = 0; k < r.spec.params.size(); ++k) {
                        const auto& p = r.spec.params[k];
                        const float stored = (i / 750) % 3 == 0   ? p.min
                                             : (i / 750) % 3 == 1 ? p.max
                                                                  : p.default_;
                        r.m->set_param(k, p.to_real(stored));
                    }
                r.ctx.gate = (i / 900) % 2 ? 0.0f : 1.0f;
                r.ctx.velocity = 0.7f;
                r.tick();
                std::array<float, 16> lights{};
                r.m->lights(std::span<float>(lights.data(), r.m->n_lights()));
                // Gathered in a flag and checked after the drive, so that no failure message is
                // built while the heap is watched.
                for (float v : r.out)
                    finite = finite && std::isfinite(v);
            }
        };
        // Only the drive is watched: making the rig, loading the bank and setting the formula may
        // allocate, so they come before it.
        EXPECT_NO_HEAP(drive()) << kind;
        EXPECT_TRUE(finite) << kind;
    }
    smp::set_folder(std::nullopt);
}

} // namespace
