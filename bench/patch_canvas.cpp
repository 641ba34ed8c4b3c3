// One area of the patch canvas, headless: layout, placed panels, cable
// curves, the hit test and the draw lists, for busy areas; and the hit test
// alone.

#include "kelplugin/editor/canvas/geometry.hpp"
#include "kelplugin/editor/patch/view.hpp"

#include "kelvane_ui/testing/frame_driver.hpp"
#include "rovivev/manifest.hpp"

#include <benchmark/benchmark.h>

#include <random>

namespace {

namespace gui = kelvane_ui::gui;
namespace canvas = kelplugin::editor::canvas;
using rovivev::patch::Area;
using rovivev::patch::CableSpec;
using rovivev::patch::Patch;

// `n` modules over twelve columns, each with two cables from the one before.
Patch area_of(int n) {
    // Kinds are taken in turn, so each appears equally often; only the positions are random, and
    // the fixed seed repeats them from run to run.
    const char* kinds[] = {"kel/VCO", "kel/SVF", "kel/LFO", "OscB", "kel/Mixer"};
    std::mt19937 rng(11);
    std::uniform_int_distribution<unsigned> unit(0, 17 * 12), row(0, 120);
    Patch p;
    for (int i = 0; i < n; ++i) {
        const rovivev::spec::Spec* spec = rovivev::manifest::built_in(kinds[i % 5]);
        // A kind that is not built in is left out, so the patch can hold fewer than n modules. The
        // cable loop therefore goes by the actual module count.
        if (spec == nullptr)
            continue;
        p.add_module(*spec, Area::voice, static_cast<std::uint16_t>(unit(rng)),
                     static_cast<std::uint8_t>(row(rng)), "M");
    }
    // Starts at the second module, as the first has none before it. With 300 modules this makes
    // 598 cables, into ports 0 and 1 of each later module; an empty patch gets none.
    for (std::size_t i = 1; i < p.modules.size(); ++i)
        for (std::uint64_t port : {0, 1}) {
            CableSpec c;
            c.from = p.modules[i - 1].id;
            c.to = p.modules[i].id;
            c.to_port = port;
            p.cables.push_back(c);
        }
    return p;
}

void AreaCanvas(benchmark::State& state) {
    kelplugin::editor::patch::PatchView view;
    view.patch = area_of(static_cast<int>(state.range(0)));
    kelvane_ui::testing::FrameDriver driver({1600, 1000});
    std::vector<kelplugin::editor::patch::Action> actions;
    std::vector<kelplugin::editor::patch::KnobTurn> edits;
    // An untimed frame puts the pointer over the area, so the timed frames, which send no events,
    // are drawn with it there.
    driver.step({kelvane_ui::testing::FrameDriver::move({500, 400})}, [](gui::Context&) {});
    for (auto _ : state) {
        driver.step({}, [&](gui::Context& ctx) {
            gui::Ui ui = ctx.layer_ui(gui::Layer::middle);
            view.area_canvas(ui, {{0, 0}, {1600, 1000}}, Area::voice, false, false, 0, actions,
                             edits);
        });
        // Drops what the frame added, so the list does not grow from pass to pass.
        actions.clear();
    }
}
BENCHMARK(AreaCanvas)->Arg(50)->Arg(150)->Arg(300)->Unit(benchmark::kMillisecond);

void HitAlone(benchmark::State& state) {
    const Patch p = area_of(300);
    const auto layout = kelplugin::editor::patch::layout(p, Area::voice);
    // The curves are built from the placed panels, and those from the layout, so the order is
    // fixed. The origin (10, 10) and the scale 1 must be the same as in the hit call.
    const auto panels = canvas::placed_panels(p, layout, {10, 10}, 1.0f);
    const auto curves = canvas::cable_curves(p, panels, 1.0f);
    float x = 0;
    for (auto _ : state) {
        // Moves the point along a slanted line so that passes test different places: x goes 37, 74
        // and so on to 3034, then back to 0, with y at half of x.
        x = x > 3000 ? 0 : x + 37;
        benchmark::DoNotOptimize(
            canvas::hit(panels, 1.0f, p, true, curves, {10, 10}, {x, x / 2}, false));
    }
}
BENCHMARK(HitAlone);

} // namespace
