// Flattening a patch of 1000 modules nested 16 levels deep, and looking up the
// spec of a composite module once its spec is kept (the editor does that for
// every module it draws, every frame).
#include "rovivev/composite/flatten.hpp"
#include "rovivev/composite/lookup.hpp"
#include "rovivev/patch/patch.hpp"

#include <benchmark/benchmark.h>

namespace {

using namespace rovivev;
using composite::CompositeDef;
using patch::CableSpec;
using patch::ModuleInst;
using patch::Patch;

constexpr int levels = 16;
constexpr std::uint32_t mixers = 62; // per level: 16 x 62 + 8 = 1000 modules

CableSpec cable(std::uint32_t from, std::uint32_t to, std::uint64_t to_port) {
    return CableSpec{.from = from, .from_port = 0, .to = to, .to_port = to_port, .amount = 0.5f};
}

// Level `l` holds a chain of mixers fed by an instance of level l + 1.
CompositeDef level(int l) {
    CompositeDef d;
    d.name = "L" + std::to_string(l);
    for (std::uint32_t i = 1; i <= mixers; ++i) {
        d.modules.push_back(ModuleInst{.kind = "kel/Mixer", .id = i, .params = {0.5f, 1.0f}});
        if (i > 1)
            d.cables.push_back(cable(i - 1, i, 0));
    }
    d.inputs = {{"In", {{1, 0}}}};
    d.outputs = {{"Out", {mixers, 0}}};
    d.params = {{"Level", 1, 0}};
    if (l + 1 < levels) {
        const std::uint32_t inner = mixers + 1;
        d.modules.push_back(ModuleInst{.kind = "composite/L" + std::to_string(l + 1), .id = inner});
        d.cables.push_back(cable(inner, 1, 1));
        d.cables.push_back(cable(1, inner, 0));
        d.composites = {level(l + 1)};
    }
    return d;
}

Patch nested_patch() {
    Patch p;
    p.composites = {level(0)};
    p.modules.push_back(ModuleInst{.kind = "composite/L0", .id = 100});
    for (std::uint32_t i = 1; i <= 7; ++i)
        p.modules.push_back(ModuleInst{.kind = "kel/VCO", .id = i});
    p.modules.push_back(ModuleInst{.kind = "kel/Mixer", .id = 8});
    p.cables = {cable(1, 100, 0), cable(100, 8, 0)};
    p.cables.push_back(CableSpec::to_knob(2, 0, 100, 0, 0.25f));
    p.morphs = {{0, 100, 0, 0.0f, 1.0f}};
    return p;
}

void BM_FlattenNested(benchmark::State& state) {
    const Patch p = nested_patch();
    std::vector<std::string> warnings;
    for (auto _ : state) {
        warnings.clear();
        composite::Flat f = composite::flatten_in(p, warnings, 0);
        benchmark::DoNotOptimize(f.patch.modules.data());
    }
    state.counters["modules"] =
        static_cast<double>(composite::flatten_in(p, warnings, 0).patch.modules.size());
}
BENCHMARK(BM_FlattenNested)->Unit(benchmark::kMicrosecond);

void BM_SpecInKept(benchmark::State& state) {
    // Eight definitions; the module names the last.
    std::vector<CompositeDef> defs;
    for (int i = 0; i < 8; ++i) {
        CompositeDef d = level(levels - 1);
        d.name = "Def" + std::to_string(i);
        defs.push_back(std::move(d));
    }
    const ModuleInst m{.kind = "composite/Def7", .id = 1};
    if (composite::spec_in(defs, m) == nullptr)
        state.SkipWithError("no spec");
    for (auto _ : state)
        benchmark::DoNotOptimize(composite::spec_in(defs, m));
}
BENCHMARK(BM_SpecInKept);

} // namespace
