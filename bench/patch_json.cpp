// Reading (with migrations) and writing a large patch: 400 modules of 20 knobs,
// 800 cables and 9 variations that each hold every knob.
#include "rovivev/patch/patch.hpp"

#include <benchmark/benchmark.h>

#include <random>

namespace {

using namespace rovivev::patch;

// Builds one large patch in memory and times turning it into JSON text and back. Modules, cables
// and variations draw their values in that order from one generator with a fixed seed, so each
// call yields the same patch, and an extra draw shifts the random values after it. The three
// benchmarks build the patch before the timed loop and report a byte rate from the length of the
// text.
Patch large_patch() {
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> value(-10.0f, 10.0f);
    const char* kinds[] = {"kel/VCO", "kel/SVF", "kel/ADSR", "kel/VCA", "kel/LFO", "kel/Mixer"};
    Patch p;
    p.name = "Large";
    for (std::uint32_t i = 0; i < 400; ++i) {
        ModuleInst m;
        m.kind = kinds[i % 6];
        // Ids run 1 to 300 in the voice area and 257 to 356 in the fx area, so 257 to 300 occur in
        // both: i = 256 and i = 300 both get 257.
        m.id = i < 300 ? i + 1 : 257 + (i - 300);
        m.area = i < 300 ? Area::voice : Area::fx;
        m.name = "M" + std::to_string(i);
        m.set_place(static_cast<std::uint16_t>((i * 37) % 2176),
                    static_cast<std::uint8_t>(i % 128));
        for (int k = 0; k < 20; ++k)
            m.params.push_back(value(rng));
        m.modes = {1, 2};
        p.modules.push_back(std::move(m));
    }
    for (std::uint32_t c = 0; c < 800; ++c) {
        // Both ends stay among the first 300 modules, the voice ones. c / 300 moves the target one
        // further on each pass over the sources, so index 0 feeds 1 at c = 0, 2 at c = 300 and 3
        // at c = 600, and no pair repeats.
        std::uint32_t a = c % 300;
        CableSpec cable{.from = p.modules[a].id,
                        .from_port = c % 3,
                        .to = p.modules[(a + 1 + c / 300) % 300].id,
                        .to_port = c % 4,
                        .amount = c % 5 == 0 ? 1.0f : value(rng) / 10.0f};
        if (c % 7 == 0) {
            cable.to_param = c % 20;
            cable.to_port = knob_port;
        }
        p.cables.push_back(cable);
    }
    for (int v = 0; v < 9; ++v) {
        Variation var;
        for (const ModuleInst& m : p.modules)
            for (std::uint64_t k = 0; k < m.params.size(); ++k)
                var.params.push_back({m.id, k, value(rng)});
        for (std::uint64_t d = 0; d < 16; ++d) {
            var.morphs.push_back({d, p.modules[d].id, d, value(rng) / 10.0f});
            var.dials.push_back(0.5f);
        }
        p.variations.push_back(std::move(var));
    }
    for (std::uint64_t d = 0; d < 16; ++d)
        p.morphs.push_back({d, p.modules[d].id, d, 0.0f, 1.0f});
    return p;
}

void BM_FromJson(benchmark::State& state) {
    std::string text = large_patch().to_json();
    for (auto _ : state) {
        auto r = Patch::from_json(text);
        benchmark::DoNotOptimize(r);
        // A failed read stops the run, or the time of a rejection would be reported as the time of
        // a read.
        if (!r)
            state.SkipWithError(r.error().text.c_str());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(text.size()));
    state.counters["bytes"] = static_cast<double>(text.size());
}
BENCHMARK(BM_FromJson)->Unit(benchmark::kMillisecond);

void BM_ToJson(benchmark::State& state) {
    Patch p = large_patch();
    std::size_t bytes = 0;
    for (auto _ : state) {
        std::string text = p.to_json();
        bytes = text.size();
        benchmark::DoNotOptimize(text);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(bytes));
}
BENCHMARK(BM_ToJson)->Unit(benchmark::kMillisecond);

void BM_ToCompactJson(benchmark::State& state) {
    Patch p = large_patch();
    std::size_t bytes = 0;
    for (auto _ : state) {
        std::string text = p.to_compact_json();
        // The text is gone after each pass, so its length is kept for the rate below.
        bytes = text.size();
        benchmark::DoNotOptimize(text);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(bytes));
}
BENCHMARK(BM_ToCompactJson)->Unit(benchmark::kMillisecond);

} // namespace
