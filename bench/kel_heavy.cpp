// ns per tick of the heaviest kel modules at 48 and 96 kHz: Vocoder (16 and 32
// bands), Grains, Plate, SVF, Ladder, Phaser (12 stages). Inputs carry a moving
// audio signal so that filters and followers do real work.

#include "rovivev/modules/create.hpp"
#include "rovivev/spec/table.hpp"

#include <benchmark/benchmark.h>

#include <cmath>
#include <string_view>
#include <vector>

namespace {

using namespace rovivev;

struct Setup {
    std::string_view kind;
    std::vector<std::pair<std::size_t, float>> knobs; // (knob, real value)
};

void run(benchmark::State& state, const Setup& setup) {
    const float rate = static_cast<float>(state.range(0));
    Context ctx(rate);
    ctx.gate = 1.0f;
    module::Box m = modules::create(setup.kind, ctx);
    if (!m) {
        state.SkipWithError("kind not made");
        return;
    }
    const spec::Spec& spec =
        *spec::built_in_table()[static_cast<std::size_t>(spec::built_in_index(setup.kind))];
    for (std::size_t k = 0; k < spec.params.size(); ++k)
        m->set_param(k, spec.params[k].to_real(spec.params[k].default_));
    for (auto [k, v] : setup.knobs)
        m->set_param(k, v);
    // Every input patched (the Vocoder's carrier too), except that Freeze stays low.
    bool flags[16] = {};
    for (std::size_t i = 0; i < spec.inputs.size() && i < 16; ++i)
        flags[i] = true;
    m->set_connected(std::span<const bool>(flags, spec.inputs.size()));

    // One second of a two-tone signal, replayed.
    std::vector<float> signal(static_cast<std::size_t>(rate));
    for (std::size_t i = 0; i < signal.size(); ++i) {
        const float t = static_cast<float>(i) / rate;
        signal[i] = 3.0f * std::sin(6.2831853f * 220.0f * t) + std::sin(6.2831853f * 1730.0f * t);
    }
    std::vector<float> in(std::max<std::size_t>(spec.inputs.size(), 1), 0.0f);
    std::vector<float> out(std::max<std::size_t>(spec.outputs.size(), 1), 0.0f);
    std::size_t i = 0;
    for (auto _ : state) {
        const float x = signal[i];
        i = i + 1 == signal.size() ? 0 : i + 1;
        for (float& v : in)
            v = x;
        if (setup.kind == "kel/Vocoder")
            in[5] = 0.0f; // Freeze
        m->tick(in, out, ctx);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations());
}

const Setup vocoder16{"kel/Vocoder", {}};
const Setup vocoder32{"kel/Vocoder", {{0, 4.0f}}}; // 32 bands
const Setup grains{"kel/Grains", {}};
const Setup plate{"kel/Plate", {}};
const Setup svf{"kel/SVF", {{2, 0.5f}}}; // with drive
const Setup ladder{"kel/Ladder", {}};
const Setup phaser{"kel/Phaser", {{4, 3.0f}}}; // 12 stages

void BM_Vocoder16(benchmark::State& s) {
    run(s, vocoder16);
}
void BM_Vocoder32(benchmark::State& s) {
    run(s, vocoder32);
}
void BM_Grains(benchmark::State& s) {
    run(s, grains);
}
void BM_Plate(benchmark::State& s) {
    run(s, plate);
}
void BM_Svf(benchmark::State& s) {
    run(s, svf);
}
void BM_Ladder(benchmark::State& s) {
    run(s, ladder);
}
void BM_Phaser(benchmark::State& s) {
    run(s, phaser);
}

} // namespace

BENCHMARK(BM_Vocoder16)->Arg(48000)->Arg(96000);
BENCHMARK(BM_Vocoder32)->Arg(48000)->Arg(96000);
BENCHMARK(BM_Grains)->Arg(48000)->Arg(96000);
BENCHMARK(BM_Plate)->Arg(48000)->Arg(96000);
BENCHMARK(BM_Svf)->Arg(48000)->Arg(96000);
BENCHMARK(BM_Ladder)->Arg(48000)->Arg(96000);
BENCHMARK(BM_Phaser)->Arg(48000)->Arg(96000);
