// Rendering blocks with the playing engine: process_on for 1, 8 and 32 held
// voices of a small patch at blocks of 64 and 512 frames, serially and on the
// plug-in's voice pool, and the built-in "Default Voice" with 32 voices held for 10 s
// on one core. The counter "realtime" is seconds of audio per second of wall
// time: above 1 is faster than real time.

#include "synth_bench.hpp"

#include "kelplugin/pool.hpp"
#include "rovivev/synth.hpp"

#include <benchmark/benchmark.h>

#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace rovivev;
using synth_bench::cable;
using synth_bench::module;
using synth_bench::render;

constexpr float rate = 48000.0f;

// Keyboard -> oscillator -> ladder filter -> amplifier with an envelope -> output.
patch::Patch small_patch(std::uint8_t voices) {
    patch::Patch p;
    p.modules = {module(1, "custom/Keyboard"),
                 module(2, "custom/OscA", {0, 0}),
                 module(3, "custom/FltLadder", {1200, 0.3f}),
                 module(4, "custom/EnvADSR", {0.005f, 0.2f, 0.7f, 0.3f}),
                 module(5, "custom/LevMult"),
                 module(6, "custom/Out2")};
    p.cables = {cable(1, 0, 2, 0), cable(2, 0, 3, 0), cable(3, 0, 5, 0), cable(1, 1, 4, 0),
                cable(4, 0, 5, 1), cable(5, 0, 6, 0), cable(5, 0, 6, 1)};
    p.voice_mode = patch::VoiceMode::poly;
    p.voices = voices;
    return p;
}

patch::Patch default_voice(std::uint8_t voices) {
    std::ifstream file(std::string(KEL_FACTORY_PATCHES) + "/default_voice.json");
    std::stringstream text;
    text << file.rdbuf();
    auto read = patch::Patch::from_json(text.str());
    if (!read)
        throw std::runtime_error(read.error().text);
    patch::Patch p = std::move(read.value());
    p.voice_mode = patch::VoiceMode::poly;
    p.voices = voices;
    return p;
}

Synth playing(patch::Patch p, std::size_t voices, std::size_t block) {
    auto built = Synth::build(std::move(p), 32, block, rate);
    if (!built)
        throw std::runtime_error(built.error());
    Synth s = std::move(built.value());
    s.set_morph(0, 0.5f);
    s.set_morph(1, 0.3f);
    for (std::size_t v = 0; v < voices; ++v)
        s.start(static_cast<std::uint8_t>(40 + v), std::nullopt, 0, 0.8f);
    return s;
}

std::size_t pool_threads() {
    return kelplugin::workers::Pool::thread_count(std::thread::hardware_concurrency());
}

Workers& pool() {
    static kelplugin::workers::Pool p(pool_threads());
    return p;
}

void BM_ProcessOn(benchmark::State& state) {
    const auto voices = static_cast<std::size_t>(state.range(0));
    const auto block = static_cast<std::size_t>(state.range(1));
    const bool parallel = state.range(2) != 0;
    Synth s = playing(small_patch(static_cast<std::uint8_t>(voices)), voices, block);
    state.SetLabel(parallel ? "pool of " + std::to_string(1 + pool_threads()) : "serial");
    render(state, s, block, rate, parallel ? &pool() : nullptr, 0.1);
}
BENCHMARK(BM_ProcessOn)
    ->ArgNames({"voices", "block", "pool"})
    ->ArgsProduct({{1, 8, 32}, {64, 512}, {0, 1}})
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

// 32 voices of the default patch held for 10 s on one core.
void BM_DefaultVoice32(benchmark::State& state) {
    Synth s = playing(default_voice(32), 32, 512);
    render(state, s, 512, rate, nullptr, 10.0);
}
BENCHMARK(BM_DefaultVoice32)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
