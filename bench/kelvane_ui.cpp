// One pass of the off-screen snapshot over the widget comparison scene at the
// publishing size: 1280 × 720 points at 1.25 pixels per point.

#include "kelvane_ui/gui/visuals.hpp"
#include "kelvane_ui/snapshot/snapshot.hpp"
#include "kelvane_ui/testing/snapshot_scene.hpp"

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

} // namespace
