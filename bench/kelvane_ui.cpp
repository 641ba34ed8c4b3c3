// One pass of the off-screen snapshot over the widget comparison scene at the
// publishing size: 1280 × 720 points at 1.25 pixels per point.

#include "kelvane_ui/gui/visuals.hpp"
#include "kelvane_ui/snapshot/snapshot.hpp"
#include "kelvane_ui/testing/snapshot_scene.hpp"
#include "kelvane_ui/widgets/widgets.hpp"

#include <benchmark/benchmark.h>

namespace {

using namespace kelvane_ui;

void BM_SnapshotPass(benchmark::State& state) {
    snapshot::Snapshot snap(1280, 720, 1.25f);
    theme::install(snap.context());
    gui::TextureHandle picture = snap.context().load_texture(
        "checker", testing::checker_picture(),
        {gui::TextureFilter::linear, gui::TextureFilter::linear, gui::TextureWrap::repeat});
    double time = 0;
    for (auto _ : state) {
        gui::RawInput raw;
        raw.screen_size = {1280, 720};
        raw.pixels_per_point = 1.25f;
        raw.time = time += 1.0 / 60;
        gui::FullOutput out = snap.context().run(
            raw, [&](gui::Context& c) { testing::snapshot_scene(c, picture.id()); });
        benchmark::DoNotOptimize(snap.paint(out));
    }
}
BENCHMARK(BM_SnapshotPass)->Unit(benchmark::kMillisecond);

// A module name of N characters shortened to a panel's width, and shrunk
// first, as a module panel's heading is: the time should hardly grow with N.
void BM_FitLongName(benchmark::State& state) {
    snapshot::Snapshot snap(320, 200, 1.0f);
    theme::install(snap.context());
    std::string name;
    while (name.size() < static_cast<std::size_t>(state.range(0)))
        name += "Oscillator ";
    name.resize(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
        gui::RawInput raw;
        raw.screen_size = {320, 200};
        snap.context().run(raw, [&](gui::Context& c) {
            gui::Ui ui = c.layer_ui(gui::Layer::middle);
            benchmark::DoNotOptimize(widgets::fitting(ui, name, 13, 150, 0.7f));
            benchmark::DoNotOptimize(widgets::fit(ui, name, gui::FontId::proportional(13), 150));
        });
    }
}
BENCHMARK(BM_FitLongName)->Arg(100)->Arg(10'000)->Arg(1'000'000)->Unit(benchmark::kMicrosecond);

} // namespace
