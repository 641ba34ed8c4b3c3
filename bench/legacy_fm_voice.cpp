// A legacy FM voice as the hardware's FM patches are built, played by 23 held
// voices on one core with the engine at 96 kHz: six operators in three
// modulator-carrier pairs, each with its own envelope, level amplifier,
// velocity amount, offset and multiplier, three mixers, an LFO for vibrato, a
// filter with its envelope and the output: 44 modules per voice. The counter
// "realtime" is seconds of audio per second of wall time.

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

patch::Patch fm_voice(std::uint8_t voices) {
    patch::Patch p;
    auto add = [&](std::uint32_t id, const char* kind, std::vector<float> params = {}) {
        p.modules.push_back(module(id, kind, std::move(params)));
    };
    auto join = [&](std::uint32_t from, std::uint64_t from_port, std::uint32_t to,
                    std::uint64_t to_port) {
        p.cables.push_back(cable(from, from_port, to, to_port));
    };
    // Keyboard outputs: 0 pitch, 1 gate, 2 linear velocity, 4 note.
    add(1, "Keyboard");
    add(2, "LfoA", {80, 0, 0, 0, 0, 1, 4, 1});
    // Operator o (0..5): ids 10 + 10 o ... 15 + 10 o.
    for (std::uint32_t o = 0; o < 6; ++o) {
        const std::uint32_t op = 10 + 10 * o, env = op + 1, amp = op + 2, amt = op + 3,
                            offset = op + 4, mult = op + 5;
        const bool carrier = o % 2 == 0;
        // KBT, Sync, TuneMode, Coarse, Fine, Detune, KeyVel, RateScale, R1 L1 .. R4 L4,
        // AMod, BreakPoint, LCurve, LDepth, RCurve, RDepth, OutLevel, On, KBG.
        add(op, "Operator",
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
        add(env, "EnvADSR", {0, static_cast<float>(5 + o), 60, 90, 30, 0, 1, 0});
        add(amp, "LevAmp", {static_cast<float>(carrier ? 64 : 80), 0});
        add(amt, "ModAmt", {100, 1, 0, 0});
        add(offset, "Constant", {static_cast<float>(70 + o), 0});
        add(mult, "LevMult");
        join(1, 1, op, 2);   // gate
        join(1, 4, op, 3);   // note
        join(1, 2, op, 5);   // velocity
        join(2, 0, op, 6);   // vibrato into the pitch
        join(op, 0, env, 0); // the operator through its envelope
        join(1, 1, env, 1);
        join(env, 1, amp, 0);
        join(1, 2, amt, 0); // velocity amount
        join(offset, 0, amt, 1);
        join(amp, 0, mult, 0);
        join(amt, 0, mult, 1);
        if (!carrier)
            join(mult, 0, op - 10, 1); // modulator into its carrier's FM input
    }
    // The carriers' mixers, the filter with its envelope, the output.
    add(80, "Mix41A");
    add(81, "Mix21A", {100, 1, 100, 1, 0});
    add(82, "Mix41A");
    add(83, "EnvADSR", {0, 2, 70, 60, 40, 0, 1, 0});
    add(84, "FltClassic", {90, 40, 2, 30, 2, 1});
    add(85, "Out2", {0, 1, 0});
    join(15, 0, 80, 0);
    join(35, 0, 80, 1);
    join(55, 0, 80, 2);
    join(80, 0, 81, 0);
    join(55, 0, 81, 1);
    join(81, 0, 82, 0);
    join(1, 1, 83, 1);
    join(83, 0, 84, 1);
    join(82, 0, 84, 0);
    join(84, 0, 85, 0);
    join(84, 0, 85, 1);
    p.voice_mode = patch::VoiceMode::poly;
    p.voices = voices;
    return p;
}

void BM_LegacyFmVoice23(benchmark::State& state) {
    auto built = Synth::build(fm_voice(23), 23, block, rate);
    if (!built) {
        state.SkipWithError(built.error().c_str());
        return;
    }
    Synth s = std::move(built.value());
    for (std::uint8_t v = 0; v < 23; ++v)
        s.start(static_cast<std::uint8_t>(36 + 2 * v), std::nullopt, 0, 0.8f);
    synth_bench::render(state, s, block, rate, nullptr, 2.0);
}
BENCHMARK(BM_LegacyFmVoice23)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
