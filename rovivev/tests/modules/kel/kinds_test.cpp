// Every kind of this group: made by the factory with its spec's port counts, and
// running without touching the heap.

#include "rig.hpp"

#include "kel_testing/alloc_trap.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string_view>

using kel_rig::Rig;

namespace {

constexpr std::string_view kinds[] = {
    "kel/ADSR",  "kel/LFO", "kel/Slew",      "kel/Noise",
    "kel/Logic", "kel/S&H", "kel/Bernoulli", "kel/Quantizer",
};

TEST(KelKinds, MadeWithTheSpecsPortCounts) {
    for (std::string_view kind : kinds) {
        for (float rate : {44100.0f, 48000.0f, 96000.0f}) {
            rovivev::module::Box m = rovivev::modules::create(kind, rovivev::Context(rate));
            ASSERT_TRUE(m) << kind;
            const auto& spec = kel_rig::spec_of(kind);
            EXPECT_EQ(m->n_in(), spec.inputs.size()) << kind;
            EXPECT_EQ(m->n_out(), spec.outputs.size()) << kind;
        }
    }
}

TEST(KelKinds, ControlsHasNoStateAndIsMadeWithoutAllocating) {
    const rovivev::Context ctx(48000.0f);
    rovivev::module::Box a, b;
    EXPECT_NO_HEAP(a = rovivev::modules::create("kel/Controls", ctx));
    b = rovivev::modules::create("kel/Controls", ctx);
    ASSERT_TRUE(a);
    EXPECT_EQ(a.get(), b.get()); // one shared instance
}

// Drives every input with a square wave between 0 and 10 V (gates toggle, levels
// move), turns every knob end to end, and checks the audio-thread calls never
// allocate or free.
TEST(KelKinds, AudioThreadCallsDoNotAllocate) {
    for (std::string_view kind : kinds) {
        Rig r(kind);
        r.m->seed(5);
        std::array<bool, 16> all{};
        all.fill(true);
        r.m->set_connected(std::span<const bool>(all.data(), r.spec.inputs.size()));
        r.ctx.gate = 1.0f;
        auto drive = [&] {
            for (int i = 0; i < 4000; ++i) {
                for (float& v : r.in)
                    v = (i / 50) % 2 ? 10.0f : 0.0f;
                if (i % 500 == 0)
                    for (std::size_t k = 0; k < r.spec.params.size(); ++k) {
                        const auto& p = r.spec.params[k];
                        r.m->set_param(k, p.to_real((i / 500) % 2 ? p.max : p.min));
                    }
                r.ctx.gate = (i / 700) % 2 ? 0.0f : 1.0f;
                r.m->key_event(static_cast<std::uint8_t>(60 + i % 12), (i / 100) % 2 == 0, 0.5f);
                r.tick();
                r.m->take_midi([](std::span<const std::uint8_t>) {});
                if (r.m->role() == rovivev::module::output) {
                    std::array<float, rovivev::Context::channel_count> frame{};
                    r.m->write_channels(frame);
                }
                std::array<float, 256> lights{};
                r.m->lights(std::span<float>(lights.data(), r.m->n_lights()));
            }
        };
        EXPECT_NO_HEAP(drive()) << kind;
        for (float v : r.out)
            EXPECT_TRUE(std::isfinite(v)) << kind;
    }
}

} // namespace
