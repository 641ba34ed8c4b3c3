// Cost of the legacy envelopes and LFOs per sample, and of a random
// generator's restart, which runs its warm-up draws at once.

#include "rovivev/context.hpp"
#include "rovivev/manifest.hpp"
#include "rovivev/modules/create.hpp"
#include "rovivev/spec/spec.hpp"

#include <benchmark/benchmark.h>

#include <initializer_list>
#include <string_view>
#include <utility>
#include <vector>

namespace {

struct Patch {
    rovivev::module::Box m;
    const rovivev::spec::Spec* spec;
    rovivev::Context ctx{48000.0f};
    std::vector<float> in, out;

    // Sets every knob to its default first and then the given ones, so a list names only what
    // differs. Both are in knob units and go through to_real. The kind has to be known to the
    // factory and the manifest, as both results are used at once.
    Patch(std::string_view kind, std::initializer_list<std::pair<std::size_t, float>> knobs)
        : m(rovivev::modules::create(kind, ctx)), spec(rovivev::manifest::built_in(kind)) {
        for (std::size_t i = 0; i < spec->params.size(); ++i)
            m->set_param(i, spec->params[i].to_real(spec->params[i].default_));
        for (auto [i, v] : knobs)
            m->set_param(i, spec->params[i].to_real(v));
        // At least one slot each, so a module without inputs or outputs still gets a usable
        // buffer.
        in.resize(std::max<std::size_t>(m->n_in(), 1));
        out.resize(std::max<std::size_t>(m->n_out(), 1));
        for (std::size_t i = 0; i < spec->inputs.size(); ++i)
            in[i] = spec->inputs[i].normal;
    }
};

// One sample per iteration; the gate or trigger (input `gate`) goes high for
// 3000 samples out of every 6000, and a modulation input moves slowly.
void tick(benchmark::State& state, std::string_view kind, std::size_t gate, std::size_t mod,
          std::initializer_list<std::pair<std::size_t, float>> knobs) {
    Patch p(kind, knobs);
    std::size_t k = 0;
    for (auto _ : state) {
        // High from the very first sample. At 48 kHz a cycle of 6000 samples lasts 125 ms, so
        // there are eight rising edges per second.
        p.in[gate] = (k % 6000) < 3000 ? 0.25f : 0.0f;
        // Equal indices mean that no input is modulated; writing the ramp then would overwrite the
        // gate. The ramp climbs from 0 to just under 0.05 in 4800 samples (0.1 s) and drops back.
        if (mod != gate)
            p.in[mod] = static_cast<float>(k % 4800) * (0.05f / 4800.0f);
        p.m->tick(p.in, p.out, p.ctx);
        ++p.ctx.sample_count;
        ++k;
        benchmark::DoNotOptimize(p.out.data());
    }
    state.SetItemsProcessed(state.iterations());
}

// A restart and the first sample after it.
void restart(benchmark::State& state, std::string_view kind,
             std::initializer_list<std::pair<std::size_t, float>> knobs, std::uint64_t count) {
    Patch p(kind, knobs);
    // The count is set once and not advanced in the loop, so every pass restarts at the same
    // position and does the same work.
    p.ctx.sample_count = count;
    p.m->seed(99);
    for (auto _ : state) {
        p.m->reset();
        p.m->tick(p.in, p.out, p.ctx);
        benchmark::DoNotOptimize(p.out.data());
    }
}

// gate and mod are input indices, the same one twice for no modulation; knobs holds (knob, value
// in knob units).
struct Tick {
    const char* kind;
    std::size_t gate, mod;
    std::initializer_list<std::pair<std::size_t, float>> knobs;
};

const Tick ticks[] = {
    {"EnvD", 0, 0, {{0, 40}}},
    {"EnvH", 0, 0, {{0, 40}}},
    {"EnvADSR", 1, 1, {{1, 20}, {2, 40}, {4, 40}}},
    {"EnvADR", 0, 0, {{1, 20}, {3, 40}}},
    {"EnvAHD", 0, 0, {{1, 20}, {2, 20}, {4, 40}}},
    {"ModADSR", 0, 2, {{0, 20}, {1, 40}, {3, 40}, {5, 64}}},
    {"ModAHD", 0, 3, {{0, 20}, {1, 20}, {2, 40}, {5, 64}}},
    {"EnvADDSR", 0, 0, {{2, 20}, {3, 30}, {5, 30}, {7, 40}}},
    {"EnvMulti", 0, 0, {{4, 20}, {5, 30}, {6, 30}, {7, 40}}},
    {"LfoA", 1, 0, {{0, 90}}},
    {"LfoA/random", 1, 0, {{0, 90}, {4, 5}}},
    {"LfoB", 2, 0, {{0, 90}}},
    {"LfoC", 0, 0, {{0, 90}}},
    {"LfoShpA", 2, 3, {{0, 90}, {8, 64}}},
};

const bool registered = [] {
    for (const Tick& t : ticks) {
        std::string_view kind = t.kind;
        // What follows a slash only tells two cases of one kind apart: "LfoA/random" creates
        // "LfoA" but is listed under its full name. Without a slash, find gives npos and the whole
        // name stays.
        kind = kind.substr(0, kind.find('/'));
        // The lambda copies t, but an initializer_list copy still points at the original pairs;
        // they live as long as the static table, so they are there when the benchmark runs.
        benchmark::RegisterBenchmark(
            (std::string("tick/") + t.kind).c_str(),
            [t, kind](benchmark::State& s) { tick(s, kind, t.gate, t.mod, t.knobs); });
    }
    // "Step" 0: RandomA's slowest walk (148 warm-up draws); RandomB "Step" 0
    // needs the full 4096.
    benchmark::RegisterBenchmark("restart/RandomA step 0 (148 draws)", [](benchmark::State& s) {
        restart(s, "RandomA", {{6, 0}}, 0);
    });
    benchmark::RegisterBenchmark("restart/RandomB step 0 (4096 draws)", [](benchmark::State& s) {
        restart(s, "RandomB", {{4, 0}}, 0);
    });
    // The count is 48000 * 3600 = 172,800,000 samples, one hour at the context's 48 kHz.
    benchmark::RegisterBenchmark("restart/RandomA locked after an hour (jump)",
                                 [](benchmark::State& s) {
                                     restart(s, "RandomA", {{1, 1}, {6, 0}}, 48000ull * 3600);
                                 });
    return true;
}();

} // namespace
