// A small voice patch evaluated by an area graph: Keys -> VCO -> SVF -> VCA
// (with an ADSR on its CV) -> Delay -> Out, checked for its pitch and envelope.

#include "rig.hpp"

#include "rovivev/graph/graph.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <numbers>
#include <vector>

namespace {

constexpr float sr = 48000.0f;
constexpr float frame_volts = 64.0f / 3.0f;

struct Chain {
    rovivev::graph::Graph g{sr};
    std::size_t keys, vco, svf, adsr, vca, delay, out;

    std::size_t add(std::string_view kind) {
        return g.add(rovivev::modules::create(kind, g.ctx), kel_rig::spec_of(kind));
    }
    void cable(std::size_t from, std::size_t port, std::size_t to, std::size_t input) {
        g.port_links.push_back({from, port, to, input, 1.0f});
    }

    Chain() {
        keys = add("kel/Keys");
        vco = add("kel/VCO");
        svf = add("kel/SVF");
        adsr = add("kel/ADSR");
        vca = add("kel/VCA");
        delay = add("kel/Delay");
        out = add("kel/Out");
        cable(keys, 0, vco, 0);  // V/Oct
        cable(keys, 1, adsr, 0); // Gate
        cable(vco, 2, svf, 0);   // Saw -> In
        cable(svf, 0, vca, 0);   // LP -> In
        cable(adsr, 0, vca, 1);  // Env -> CV
        cable(vca, 0, delay, 0); // -> L
        cable(delay, 0, out, 0); // L
        cable(delay, 1, out, 1); // R
        g.prepare();
        for (std::size_t m = 0; m < g.size(); ++m)
            for (std::size_t k = 0; k < g.specs[m]->params.size(); ++k)
                g.set_patch_param(m, k, g.specs[m]->params[k].default_);
        g.set_patch_param(vco, 2, 0.0f);  // the pitch comes from Keys alone
        g.set_patch_param(adsr, 6, 0.0f); // and the gate too
        g.set_patch_param(svf, 1, 0.0f);  // Res 0
    }

    // Renders n samples of the main left channel, in volts.
    std::vector<float> render(std::size_t n) {
        rovivev::graph::ChannelBuffers buffers(n);
        g.process_from(nullptr, 0, n, buffers);
        std::vector<float> v(buffers.channels[0].begin(), buffers.channels[0].begin() + n);
        for (float& x : v)
            x *= frame_volts;
        return v;
    }
};

double amplitude(const std::vector<float>& v, std::size_t from, std::size_t n, double hz) {
    return kel_rig::amplitude_at(std::vector<float>(v.begin() + from, v.begin() + from + n), hz,
                                 sr);
}

TEST(KelChain, KeysVcoSvfVcaDelayOutPlaysThePitchAndTheEnvelope) {
    Chain c;
    c.g.ctx.note = 69.0f; // A4
    c.g.ctx.pitch = kel_rig::legacy_pitch(69.0f);
    c.g.ctx.velocity = 1.0f;
    c.g.ctx.gate = 1.0f;
    auto held = c.render(48000);
    c.g.ctx.gate = 0.0f;
    auto released = c.render(4 * 48000);

    // The fundamental of a 5 V saw (10/pi V) through the SVF low-pass at 1 kHz
    // (Res 0: k = 2), the VCA at the sustain level 0.7 and the delay's dry gain.
    const double g = std::tan(std::numbers::pi * 1000.0 / sr);
    const std::complex<double> s(0.0, std::tan(std::numbers::pi * 440.0 / sr) / g);
    const double lp = std::abs(1.0 / (s * s + 2.0 * s + 1.0));
    const double sustain = 10.0 / std::numbers::pi * lp * 0.7 * 0.8910065;

    // 0.25 to 0.35 s: the decay is over and the first echo (0.375 s) not yet there.
    const std::size_t window = 4800; // 44 periods of 440 Hz
    EXPECT_NEAR(amplitude(held, 12000, window, 440.0), sustain, 0.01 * sustain);
    // Earlier, in the decay, it is louder; in the first millisecond of the attack, quieter.
    EXPECT_GT(amplitude(held, 480, window, 440.0), 1.1 * sustain);
    EXPECT_LT(std::fabs(held[10]), 0.2f * static_cast<float>(sustain));

    // The fundamental is where the key says: the strongest nearby frequency.
    double best = 0.0, best_hz = 0.0;
    for (double cents = -50.0; cents <= 50.0; cents += 1.0) {
        const double hz = 440.0 * std::exp2(cents / 1200.0);
        const double a = amplitude(held, 24000, 24000, hz);
        if (a > best)
            best = a, best_hz = hz;
    }
    EXPECT_NEAR(1200.0 * std::log2(best_hz / 440.0), 0.0, 2.0);

    // Released: the direct sound fades in the 0.3 s release; echoes ring on, then silence.
    EXPECT_LT(amplitude(released, 24000, 4800, 440.0), 0.5 * sustain); // echoes only
    float tail = 0.0f;
    for (std::size_t i = released.size() - 4800; i < released.size(); ++i)
        tail = std::max(tail, std::fabs(released[i]));
    EXPECT_LT(tail, 1e-3f);
}

// Clock -> Seq and an Arp in one graph under a scripted transport: 120 bpm,
// a loop back to the start after one bar, then a stop.
TEST(KelChain, ClockSeqAndArpFollowAScriptedTransport) {
    rovivev::graph::Graph g(sr);
    auto add = [&](std::string_view kind) {
        return g.add(rovivev::modules::create(kind, g.ctx), kel_rig::spec_of(kind));
    };
    const std::size_t clock = add("kel/Clock"), seq = add("kel/Seq"), arp = add("kel/Arp");
    g.port_links.push_back({clock, 0, seq, 0, 1.0f}); // Beat -> Clock
    g.port_links.push_back({clock, 5, seq, 1, 1.0f}); // Reset -> Reset
    g.prepare();
    for (std::size_t m = 0; m < g.size(); ++m)
        for (std::size_t k = 0; k < g.specs[m]->params.size(); ++k)
            g.set_patch_param(m, k, g.specs[m]->params[k].default_);
    for (std::size_t k = 0; k < 16; ++k)
        g.set_patch_param(seq, k, static_cast<float>(k) / 16.0f); // step k: k/16 V
    g.set_patch_param(arp, 2, 6.0f);                              // 1/8: a step per 0.25 s
    g.modules[arp]->key_event(60, true, 1.0f);
    g.modules[arp]->key_event(67, true, 1.0f);

    rovivev::graph::ChannelBuffers buffers(1);
    std::vector<int> steps, notes;
    auto play = [&](std::size_t samples) {
        for (std::size_t i = 0; i < samples; ++i) {
            g.process_from(nullptr, 0, 1, buffers);
            if (i % 12000 == 6000) { // the middle of each beat's first half
                steps.push_back(static_cast<int>(std::lround(g.outputs_of(seq)[0] * 16.0f)));
                notes.push_back(
                    static_cast<int>(std::lround(g.outputs_of(arp)[0] * 12.0f + 60.0f)));
            }
        }
    };
    play(4 * 24000);  // one bar: four beats
    g.ctx.beat = 0.0; // the host loops back
    play(2 * 24000);
    g.ctx.running = false;
    play(2 * 24000);

    // Beat by half beat: the sequencer steps on each beat; the loop resets it.
    EXPECT_EQ(steps, (std::vector<int>{0, 0, 1, 1, 2, 2, 3, 3, 0, 0, 1, 1, 1, 1, 1, 1}));
    // The arpeggio alternates on every eighth; stopped, it runs on at the tempo.
    EXPECT_EQ(notes,
              (std::vector<int>{60, 67, 60, 67, 60, 67, 60, 67, 60, 67, 60, 67, 60, 67, 60, 67}));
}

} // namespace
