// Legacy FM voices played by 23 held voices on one core with the engine at
// 96 kHz. The counter "realtime" is seconds of audio per second of wall time.
//  - FmVoice23: six operators in three modulator-carrier pairs, each with its
//    own envelope, level amplifier, velocity amount, offset and multiplier,
//    three mixers, an LFO for vibrato, a filter with its envelope and the
//    output: 44 modules per voice.
//  - DXRouter23: six operators routed by a DXRouter with the feedback of its
//    algorithm, as the hardware's FM patches are built: each operator on its
//    own envelope and keyboard scaling, the router's main output through a
//    level amplifier and a mixer into the output; an LFO for vibrato.

#include "synth_bench.hpp"

#include "rovivev/synth.hpp"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

using namespace rovivev;
using synth_bench::cable;
using synth_bench::module;

constexpr float rate = 96000.0f;
constexpr std::size_t block = 512;

// Adds modules and cables to a patch.
struct Builder {
    patch::Patch& p;
    void add(std::uint32_t id, const char* kind, std::vector<float> params = {}) const {
        p.modules.push_back(module(id, kind, std::move(params)));
    }
    void join(std::uint32_t from, std::uint64_t from_port, std::uint32_t to,
              std::uint64_t to_port) const {
        p.cables.push_back(cable(from, from_port, to, to_port));
    }
};

patch::Patch fm_voice(std::uint8_t voices) {
    patch::Patch p;
    const Builder b{p};
    // Keyboard outputs: 0 pitch, 1 gate, 2 linear velocity, 4 note.
    b.add(1, "Keyboard");
    b.add(2, "LfoA", {80, 0, 0, 0, 0, 1, 4, 1});
    // Operator o (0..5): ids 10 + 10 o ... 15 + 10 o.
    for (std::uint32_t o = 0; o < 6; ++o) {
        const std::uint32_t op = 10 + 10 * o, env = op + 1, amp = op + 2, amt = op + 3,
                            offset = op + 4, mult = op + 5;
        const bool carrier = o % 2 == 0;
        // KBT, Sync, TuneMode, Coarse, Fine, Detune, KeyVel, RateScale, R1 L1 .. R4 L4,
        // AMod, BreakPoint, LCurve, LDepth, RCurve, RDepth, OutLevel, On, KBG.
        b.add(op, "Operator",
              {1,
               0,
               0,
               static_cast<float>(carrier ? 1 : 2 + o),
               static_cast<float>(3 * o),
               7,
               3,
               2,
               95,
               99,
               70,
               85,
               40,
               80,
               60,
               0,
               0,
               39,
               0,
               20,
               3,
               30,
               static_cast<float>(90 - o),
               1,
               1});
        // Shape, Attack, Decay, Sustain, Release, OutType, KB, Reset.
        b.add(env, "EnvADSR", {0, static_cast<float>(5 + o), 60, 90, 30, 0, 1, 0});
        b.add(amp, "LevAmp", {static_cast<float>(carrier ? 64 : 80), 0});
        b.add(amt, "ModAmt", {100, 1, 0, 0});
        b.add(offset, "Constant", {static_cast<float>(70 + o), 0});
        b.add(mult, "LevMult");
        b.join(1, 1, op, 2);   // gate
        b.join(1, 4, op, 3);   // note
        b.join(1, 2, op, 5);   // velocity
        b.join(2, 0, op, 6);   // vibrato into the pitch
        b.join(op, 0, env, 0); // the operator through its envelope
        b.join(1, 1, env, 1);
        b.join(env, 1, amp, 0);
        b.join(1, 2, amt, 0); // velocity amount
        b.join(offset, 0, amt, 1);
        b.join(amp, 0, mult, 0);
        b.join(amt, 0, mult, 1);
        if (!carrier)
            b.join(mult, 0, op - 10, 1); // modulator into its carrier's FM input
    }
    // The carriers' mixers, the filter with its envelope, the output.
    b.add(80, "Mix41A");
    b.add(81, "Mix21A", {100, 1, 100, 1, 0});
    b.add(82, "Mix41A");
    b.add(83, "EnvADSR", {0, 2, 70, 60, 40, 0, 1, 0});
    b.add(84, "FltClassic", {90, 40, 2, 30, 2, 1});
    b.add(85, "Out2", {0, 1, 0});
    b.join(15, 0, 80, 0);
    b.join(35, 0, 80, 1);
    b.join(55, 0, 80, 2);
    b.join(80, 0, 81, 0);
    b.join(55, 0, 81, 1);
    b.join(81, 0, 82, 0);
    b.join(1, 1, 83, 1);
    b.join(83, 0, 84, 1);
    b.join(82, 0, 84, 0);
    b.join(84, 0, 85, 0);
    b.join(84, 0, 85, 1);
    p.voice_mode = patch::VoiceMode::poly;
    p.voices = voices;
    return p;
}

// Three modulator-carrier pairs (algorithm 5 of 32, counted from 1), the top
// modulator fed back on itself.
patch::Patch dx_voice(std::uint8_t voices) {
    patch::Patch p;
    const Builder b{p};
    // Keyboard outputs: 0 pitch, 1 gate, 2 linear velocity, 4 note.
    b.add(1, "Keyboard");
    b.add(2, "LfoA", {80, 0, 0, 0, 0, 1, 4, 1});
    // Algorithm, Feedback.
    b.add(3, "DXRouter", {4, 6});
    for (std::uint32_t o = 0; o < 6; ++o) {
        const std::uint32_t op = 10 + o;
        const bool carrier = o % 2 == 0;
        const float of = static_cast<float>(o);
        // KBT, Sync, TuneMode, Coarse, Fine, Detune, KeyVel, RateScale, R1 L1 .. R4 L4,
        // AMod, BreakPoint, LCurve, LDepth, RCurve, RDepth, OutLevel, On, KBG.
        b.add(op, "Operator",
              {1,
               0,
               0,
               carrier ? 1.0f : 1.0f + of,
               carrier ? 0.0f : 2.0f * of,
               7.0f + (o % 3 == 1 ? 1.0f : 0.0f),
               carrier ? 2.0f : 4.0f,
               2,
               carrier ? 95.0f : 99.0f - 3.0f * of,
               99,
               carrier ? 70.0f : 60.0f + of,
               carrier ? 90.0f : 80.0f - of,
               carrier ? 35.0f : 45.0f,
               carrier ? 85.0f : 70.0f,
               carrier ? 55.0f : 65.0f,
               0,
               0,
               39,
               0,
               carrier ? 0.0f : 20.0f,
               3,
               carrier ? 20.0f : 40.0f,
               carrier ? 99.0f : 82.0f - of,
               1,
               1});
        b.join(1, 1, op, 2); // gate
        b.join(1, 4, op, 3); // note
        b.join(1, 2, op, 5); // velocity
        b.join(2, 0, op, 6); // vibrato into the pitch
        b.join(op, 0, 3, o); // into the router
        b.join(3, o, op, 1); // the router's modulation into its FM input
    }
    b.add(4, "LevAmp", {76, 0});
    b.add(5, "Mix21A", {100, 1, 100, 1, 0});
    b.add(6, "Out2", {0, 1, 0});
    b.join(3, 6, 4, 0);
    b.join(4, 0, 5, 0);
    b.join(5, 0, 6, 0);
    b.join(5, 0, 6, 1);
    p.voice_mode = patch::VoiceMode::poly;
    p.voices = voices;
    return p;
}

void play(benchmark::State& state, const patch::Patch& p) {
    auto built = Synth::build(p, 23, block, rate);
    if (!built) {
        state.SkipWithError(built.error().c_str());
        return;
    }
    Synth s = std::move(built.value());
    for (std::uint8_t v = 0; v < 23; ++v)
        s.start(static_cast<std::uint8_t>(36 + 2 * v), std::nullopt, 0, 0.8f);
    synth_bench::render(state, s, block, rate, nullptr, 2.0);
}

void BM_LegacyFmVoice23(benchmark::State& state) {
    play(state, fm_voice(23));
}
BENCHMARK(BM_LegacyFmVoice23)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_LegacyFmDXRouter23(benchmark::State& state) {
    play(state, dx_voice(23));
}
BENCHMARK(BM_LegacyFmDXRouter23)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
