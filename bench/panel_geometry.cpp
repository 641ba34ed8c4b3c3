// Panel geometry the canvas asks for in every frame: the layout of a busy
// area, the jacks and heights of each of its panels, and an own-panel lookup.

#include "kelplugin/editor/patch/layout.hpp"
#include "kelplugin/editor/patch/ports.hpp"
#include "native_kinds.hpp"

#include "rovivev/manifest.hpp"

#include <benchmark/benchmark.h>

#include <random>

namespace {

using kelplugin::editor::patch::height_of;
using kelplugin::editor::patch::layout;
using kelplugin::editor::patch::ports;
using rovivev::patch::Area;
using rovivev::patch::Patch;

using Wide = native_kinds::Kind<1>;

// Registers a compiled kind with its own panel, once.
void register_wide() {
    // A function-local static is initialised only once, so each benchmark can call this without
    // registering the kind again. The registration then lasts until the program ends.
    static native_kinds::Registered reg = [] {
        // Both texts are set before the table is taken and added, so the kind is registered with
        // its spec and panel complete.
        Wide::spec_text = R"({"module": "native/Bench/Wide", "inputs": ["In"],
            "params": [{"name": "Gain", "min": 0, "max": 1, "default": 0.5}]})";
        // Index 0 refers to the only parameter and the only input of the spec above; the two texts
        // have to agree.
        Wide::panel_text = R"({"width": 400, "height": 120,
            "params": [{"index": 0, "x": 40, "y": 40, "w": 0, "h": 0, "kind": "knob"}],
            "inputs": [{"index": 0, "x": 10, "y": 100, "w": 0, "h": 0}]})";
        native_kinds::Registered r;
        r.add(Wide::table());
        return r;
    }();
}

// 300 modules of mixed kinds (planned, legacy, sequencer, own panel) over
// twelve columns.
Patch busy_area() {
    // Must come before the list of specs is fetched below, or the lookup for the own-panel kind
    // could fail and fall back to another kind.
    register_wide();
    const char* kinds[] = {"kel/VCO", "kel/SVF", "kel/Seq", "kel/Scope",
                           "OscB",    "RandomB", "kel/LFO", "native/Bench/Wide"};
    // The fixed seed gives the same area whenever this build runs, so timings can be compared.
    std::mt19937 rng(7);
    std::uniform_int_distribution<std::size_t> kind(0, std::size(kinds) - 1);
    // Both bounds are included: 0 to 204 across, which is twelve columns of 17 units, and 0 to 120
    // down. The values fit the narrower types they are cast to below.
    std::uniform_int_distribution<unsigned> unit(0, 17 * 12), row(0, 120);
    const std::vector<const rovivev::spec::Spec*> all = rovivev::manifest::all();
    Patch p;
    for (int i = 0; i < 300; ++i) {
        std::string_view wanted = kinds[kind(rng)];
        // Stands in when no spec has the wanted name, so the area has 300 modules either way.
        const rovivev::spec::Spec* s = all.front();
        for (const rovivev::spec::Spec* c : all)
            if (c->kind == wanted) {
                s = c;
                break;
            }
        p.add_module(*s, Area::voice, static_cast<std::uint16_t>(unit(rng)),
                     static_cast<std::uint8_t>(row(rng)), "M");
    }
    return p;
}

void BM_LayoutOfBusyArea(benchmark::State& state) {
    const Patch p = busy_area();
    for (auto _ : state)
        benchmark::DoNotOptimize(layout(p, Area::voice));
}
BENCHMARK(BM_LayoutOfBusyArea)->Unit(benchmark::kMicrosecond);

// One pass covers the whole area, so the reported time is for 300 panels and not for one.
void BM_PortsAndHeightOfEveryPanel(benchmark::State& state) {
    const Patch p = busy_area();
    for (auto _ : state)
        for (const rovivev::patch::ModuleInst& m : p.modules) {
            benchmark::DoNotOptimize(ports(p, m));
            benchmark::DoNotOptimize(height_of(p, m));
        }
}
BENCHMARK(BM_PortsAndHeightOfEveryPanel)->Unit(benchmark::kMicrosecond);

void BM_OwnPanelCacheHit(benchmark::State& state) {
    register_wide();
    // This untimed call looks the panel up first, so the timed calls find it in the cache.
    benchmark::DoNotOptimize(kelplugin::editor::patch::own_panel("native/Bench/Wide"));
    for (auto _ : state)
        benchmark::DoNotOptimize(kelplugin::editor::patch::own_panel("native/Bench/Wide"));
}
BENCHMARK(BM_OwnPanelCacheHit);

} // namespace
