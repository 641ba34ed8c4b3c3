// Engine overhead of evaluating a graph: ns per sample of process_from for
// chains of 10, 50 and 200 cheap modules.

#include "rovivev/graph/graph.hpp"

#include <benchmark/benchmark.h>

#include <string>

namespace {

using namespace rovivev;

// One input, one output, one knob: out = in * 0.5 + knob.
class Cheap : public module::Module {
public:
    std::size_t n_in() const override { return 1; }
    std::size_t n_out() const override { return 1; }
    void tick(std::span<const float> in, std::span<float> out, const Context&) override {
        out[0] = in[0] * 0.5f + knob_;
    }
    void set_param(std::size_t, float v) override { knob_ = v; }

private:
    float knob_ = 0.0f;
};

const spec::Spec& cheap_spec() {
    static const spec::PortSpec in[] = {{.name = "In"}};
    static const spec::PortSpec out[] = {{.name = "Out"}};
    static const spec::ParamSpec knob[] = {{.name = "Level", .min = 0.0f, .max = 1.0f}};
    static const spec::Spec s{
        .kind = "bench/Cheap", .category = "bench", .inputs = in, .outputs = out, .params = knob};
    return s;
}

// n modules, each fed by the one before it (a chain, where every sample waits
// for the whole chain) or by the first one (a fan, where modules are
// independent); every tenth knob is driven by a cable from the first module.
graph::Graph make_graph(std::size_t n, bool fan) {
    graph::Graph g(48000.0f);
    for (std::size_t i = 0; i < n; ++i)
        g.add(module::make<Cheap>(), cheap_spec());
    for (std::size_t i = 1; i < n; ++i)
        g.port_links.push_back({fan ? 0 : i - 1, 0, i, 0, 1.0f});
    for (std::size_t i = 10; i < n; i += 10)
        g.knob_links.push_back({0, 0, i, 0, 0.5f});
    g.prepare();
    g.set_patch_param(0, 0, 0.25f);
    return g;
}

void process_from(benchmark::State& state, bool fan) {
    const std::size_t n = static_cast<std::size_t>(state.range(0));
    constexpr std::size_t frames = 256;
    graph::Graph g = make_graph(n, fan);
    graph::ChannelBuffers out(frames);
    for (auto _ : state) {
        benchmark::DoNotOptimize(g.process_from(nullptr, 0, frames, out));
        benchmark::ClobberMemory();
    }
    const double samples = static_cast<double>(state.iterations()) * frames;
    state.counters["ns_per_sample"] =
        benchmark::Counter(samples, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["ns_per_module"] =
        benchmark::Counter(samples * static_cast<double>(n),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_ProcessFromChain(benchmark::State& state) {
    process_from(state, false);
}

void BM_ProcessFromFan(benchmark::State& state) {
    process_from(state, true);
}

} // namespace

BENCHMARK(BM_ProcessFromChain)->Arg(10)->Arg(50)->Arg(200);
BENCHMARK(BM_ProcessFromFan)->Arg(10)->Arg(50)->Arg(200);
