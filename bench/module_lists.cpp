// The module lists and panel plans that the editor rebuilds in every frame in
// which a panel, a menu or the module browser is shown.

#include "kelplugin/editor/patch/groups.hpp"
#include "kelplugin/editor/patch/module_search.hpp"
#include "kelplugin/editor/patch/plan.hpp"
#include "rovivev/manifest.hpp"

#include <benchmark/benchmark.h>

namespace {

using namespace kelplugin::editor::patch;

void plan_every_kind(benchmark::State& state) {
    const auto specs = rovivev::manifest::all();
    for (auto _ : state)
        for (const rovivev::spec::Spec* spec : specs)
            benchmark::DoNotOptimize(plan(*spec));
    state.counters["kinds"] = static_cast<double>(specs.size());
}
BENCHMARK(plan_every_kind);

void search_everything(benchmark::State& state) {
    const kelplugin::editor::search::Query query("");
    for (auto _ : state)
        benchmark::DoNotOptimize(search_modules(query, {}));
}
BENCHMARK(search_everything);

void search_os(benchmark::State& state) {
    const kelplugin::editor::search::Query query("os");
    for (auto _ : state)
        benchmark::DoNotOptimize(search_modules(query, {}));
}
BENCHMARK(search_os);

void modules_in_every_group(benchmark::State& state) {
    for (auto _ : state)
        for (const Group& g : groups)
            benchmark::DoNotOptimize(modules_in(g.key, {}));
}
BENCHMARK(modules_in_every_group);

} // namespace
