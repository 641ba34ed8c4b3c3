// Speed of the legacy effect, delay and filter kinds, one tick at a time, and
// the cost of building the delay memories of a 32-voice patch.

#include "rovivev/context.hpp"
#include "rovivev/manifest.hpp"
#include "rovivev/modules/create.hpp"

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <cmath>
#include <string>
#include <string_view>
#include <vector>

using namespace rovivev;

namespace {

// Registers a tick benchmark for each listed kind at two sample rates, and one benchmark that
// builds the delay modules of 32 voices. The tick benchmarks share one body: it makes the module,
// applies the defaults from its manifest entry and then feeds it noise, with only the tick loop
// timed. The build benchmark times both making and destroying the modules, since the vector dies
// at the end of each pass, and it reports heap growth as a counter.
constexpr std::string_view kinds[] = {
    "Reverb",    "Compress", "FltPhase",  "FltComb",     "FltVoice",   "EqPeak",     "Eq2Band",
    "Eq3Band",   "Vocoder",  "DelayA",    "DelayB",      "DlySingleA", "DlySingleB", "DelayDual",
    "DlyStereo", "DlyEight", "DelayQuad", "DlyShiftReg", "DlyClock",   "stChorus",   "Phaser",
    "Flanger",   "PShift",   "FreqShift", "scratch",     "Digitizer",
};

void tick_kind(benchmark::State& state, std::string_view kind, float rate) {
    Context ctx(rate);
    module::Box m = modules::create(kind, ctx);
    const spec::Spec* s = manifest::built_in(kind);
    if (!m || !s) {
        state.SkipWithError("kind not made");
        return;
    }
    // Parameter defaults pass through the spec's own to_real before they reach the module, while
    // mode defaults go in as they stand.
    for (std::size_t k = 0; k < s->params.size(); ++k)
        m->set_param(k, s->params[k].to_real(s->params[k].default_));
    for (std::size_t k = 0; k < s->modes.size(); ++k)
        m->set_mode(k, s->modes[k].default_);
    // At least one element each, so a kind without inputs or outputs still gets buffers with
    // storage behind them.
    std::vector<float> in(std::max<std::size_t>(m->n_in(), 1), 0.0f);
    std::vector<float> out(std::max<std::size_t>(m->n_out(), 1), 0.0f);
    std::uint32_t noise = 1;
    for (auto _ : state) {
        // Unsigned arithmetic wraps at 32 bits, which this generator relies on. The fixed start
        // value gives each run the same sequence.
        noise = noise * 1664525u + 1013904223u;
        // The signed reading spans -2^31 to just under 2^31, so the factor 2^-33 keeps x within
        // -0.25 to 0.25. The first pass turns 1 into 1015568748, which gives about 0.118.
        const float x = static_cast<float>(static_cast<std::int32_t>(noise)) * 0x1p-33f;
        for (float& v : in)
            v = x;
        m->tick(in, out, ctx);
        benchmark::DoNotOptimize(out.data());
    }
}

// The initialiser does the registering as a side effect, so the benchmarks exist by the time the
// runner looks for them.
const bool registered = [] {
    for (std::string_view kind : kinds)
        for (float rate : {48000.0f, 96000.0f}) {
            // The cast to int keeps decimals out of the name, as in "Tick/Reverb/48000".
            const std::string name =
                "Tick/" + std::string(kind) + "/" + std::to_string(static_cast<int>(rate));
            benchmark::RegisterBenchmark(name.c_str(), tick_kind, kind, rate);
        }
    return true;
}();

// Each voice of a delay-heavy patch: the kinds with the largest memories.
constexpr std::string_view voice_kinds[] = {"DelayA",  "DlyStereo", "DelayQuad", "DlyEight",
                                            "FltComb", "PShift",    "stChorus"};

void BuildDelayVoices(benchmark::State& state) {
    Context ctx(48000.0f);
    double bytes = 0.0;
    for (auto _ : state) {
        // glibc counts large blocks that it maps directly in hblkhd and not in uordblks, so big
        // delay memories show up only in the sum of both.
        const std::size_t before = mallinfo2().uordblks + mallinfo2().hblkhd;
        std::vector<module::Box> voices;
        voices.reserve(32 * std::size(voice_kinds));
        for (int v = 0; v < 32; ++v)
            for (std::string_view kind : voice_kinds)
                voices.push_back(modules::create(kind, ctx));
        bytes = static_cast<double>(mallinfo2().uordblks + mallinfo2().hblkhd - before);
        benchmark::DoNotOptimize(voices.data());
    }
    // Holds the figure of the last pass, which includes the vector's own array of 224 boxes (32
    // voices of 7 kinds).
    state.counters["bytes"] = bytes;
}
BENCHMARK(BuildDelayVoices)->Unit(benchmark::kMillisecond);

} // namespace
