// The editor's frames without a window: one frame of the default editor, a
// snapshot pass, the publishing picture and the screenshot.

#include "kel_testing/temp_dir.hpp"
#include "kelplugin/editor/create.hpp"
#include "kelplugin/editor/detached_host.hpp"
#include "kelplugin/editor/publish_picture.hpp"
#include "kelplugin/updates.hpp"
#include "kelvane_ui/gui/visuals.hpp"
#include "kelvane_ui/snapshot/snapshot.hpp"
#include "kelvane_ui/testing/frame_driver.hpp"
#include "kelvane_ui/theme/active.hpp"

#include <benchmark/benchmark.h>

#include <fstream>

namespace {

namespace gui = kelvane_ui::gui;

struct Editor {
    kel_test::TempDir data;
    kel_test::ScopedEnv env{"KELVANE_DATA_DIR", data.path().string()};
    std::shared_ptr<kelplugin::KelParams> params = std::make_shared<kelplugin::KelParams>();
    kelplugin::editor::DetachedHost host{params};
    std::shared_ptr<kelplugin::editor::Window> window;
    Editor() {
        std::ofstream(data.path() / "settings.json") << "{\"no_update_check\": true}";
        kelplugin::updates::Updates::global()->asked = true;
        window = kelplugin::editor::create(params).ui;
    }
};

void BM_DefaultEditorFrame(benchmark::State& state) {
    Editor e;
    kelvane_ui::testing::FrameDriver driver({1200, 600});
    auto ui = [&](gui::Context& ctx) {
        gui::Ui root = ctx.layer_ui(gui::Layer::middle);
        e.window->ui(root, e.host);
    };
    driver.run(3, ui);
    for (auto _ : state)
        driver.step({}, ui);
}
BENCHMARK(BM_DefaultEditorFrame)->Unit(benchmark::kMicrosecond);

void BM_SnapshotPass1600x900(benchmark::State& state) {
    Editor e;
    kelvane_ui::snapshot::Snapshot snap(1280, 720, 1.25f);
    kelvane_ui::theme::install(snap.context());
    auto contents = [&](gui::Ui& ui) { e.window->ui(ui, e.host); };
    snap.run({}, contents);
    for (auto _ : state)
        benchmark::DoNotOptimize(snap.run({}, contents));
}
BENCHMARK(BM_SnapshotPass1600x900)->Unit(benchmark::kMillisecond);

void BM_PublishingPicture(benchmark::State& state) {
    Editor e;
    for (auto _ : state)
        benchmark::DoNotOptimize(kelplugin::editor::publishing_picture(
            *e.params, *e.params->shared(), e.window->settings.layout,
            kelvane_ui::theme::current()));
}
BENCHMARK(BM_PublishingPicture)->Unit(benchmark::kMillisecond);

void BM_Screenshot1500x750(benchmark::State& state) {
    Editor e;
    for (auto _ : state)
        benchmark::DoNotOptimize(
            kelplugin::editor::screenshot(*e.window, e.host, {1200, 600}, 1.25f));
}
BENCHMARK(BM_Screenshot1500x750)->Unit(benchmark::kMillisecond);

} // namespace
