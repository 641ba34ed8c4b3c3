// The editor's frames without a window: one frame of the default editor, a
// snapshot pass, the publishing picture and the screenshot.

#include "kel_testing/temp_dir.hpp"
#include "kelplugin/editor/create.hpp"
#include "kelplugin/editor/detached_host.hpp"
#include "kelplugin/editor/patch_link.hpp"
#include "kelplugin/editor/publish_picture.hpp"
#include "kelplugin/updates.hpp"
#include "kelvane_ui/gui/visuals.hpp"
#include "kelvane_ui/snapshot/snapshot.hpp"
#include "kelvane_ui/testing/frame_driver.hpp"
#include "kelvane_ui/theme/active.hpp"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <fstream>
#include <thread>

namespace {

namespace gui = kelvane_ui::gui;

// Builds a complete editor on a temporary data folder and times the ways it gets drawn: live
// frames, a snapshot, the publishing picture and the screenshot. Every benchmark makes its own
// Editor, so each starts from default settings in an empty folder. The window comes from create,
// and the host and the window work on the same shared parameters. One benchmark draws the patch
// view on its own thread while a second thread makes the publishing picture, and reports the
// longest frames as counters.
struct Editor {
    // The order of the members matters: env needs the folder's path and host needs params. They
    // are destroyed in reverse, so the window goes first and the folder last.
    kel_test::TempDir data;
    kel_test::ScopedEnv env{"KELVANE_DATA_DIR", data.path().string()};
    std::shared_ptr<kelplugin::KelParams> params = std::make_shared<kelplugin::KelParams>();
    kelplugin::editor::DetachedHost host{params};
    std::shared_ptr<kelplugin::editor::Window> window;
    Editor() {
        // The temporary stream closes at the end of this statement, so the settings are written
        // out before create runs below.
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
    // Three untimed frames take the work of the first frames out of the result.
    driver.run(3, ui);
    for (auto _ : state)
        driver.step({}, ui);
}
BENCHMARK(BM_DefaultEditorFrame)->Unit(benchmark::kMicrosecond);

void BM_SnapshotPass1600x900(benchmark::State& state) {
    Editor e;
    // 1280 x 720 points at a scale of 1.25 give the 1600 x 900 pixels of the name.
    kelvane_ui::snapshot::Snapshot snap(1280, 720, 1.25f);
    kelvane_ui::theme::install(snap.context());
    auto contents = [&](gui::Ui& ui) { e.window->ui(ui, e.host); };
    // An untimed pass first, so that one-time work isn't counted.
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

// The window's frames of the patch view while the publishing picture (the
// same view) is drawn on another thread, as the share task does: the longest
// frame is the hitch a user sees, beside the longest frame alone. The first
// picture of the process also bakes the snapshot's fonts.
void BM_PatchViewFrameWhilePublishing(benchmark::State& state) {
    Editor e;
    kelplugin::editor::patch::PatchView view;
    kelplugin::editor::PatchLayout areas{e.window->settings.layout.voice_share,
                                         e.window->settings.layout.areas, true};
    // Done once before the first frame; the timed frames don't repeat it.
    kelplugin::editor::follow(view, *e.params->shared());
    kelvane_ui::testing::FrameDriver driver({1280, 720});
    auto ui = [&](gui::Context& ctx) {
        gui::Ui root = ctx.layer_ui(gui::Layer::middle);
        kelplugin::editor::show_patch_view(view, areas, root, root.max_rect(), *e.params,
                                           *e.params->shared());
    };
    using Clock = std::chrono::steady_clock;
    // Runs one frame and returns its wall-clock time in milliseconds.
    const auto timed_frame = [&] {
        const auto start = Clock::now();
        driver.step({}, ui);
        return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    };
    driver.run(3, ui);
    double alone = 0;
    // The baseline is the worst of 200 frames, taken before any other thread is started.
    for (int i = 0; i < 200; ++i)
        alone = std::max(alone, timed_frame());
    // Negative means no picture was made yet. Zero can't serve for that, since it is the result
    // when a picture is done before a single frame was timed.
    double first = -1;
    double longest = 0;
    for (auto _ : state) {
        std::atomic<bool> done{false};
        std::thread task([&] {
            benchmark::DoNotOptimize(kelplugin::editor::publishing_picture(
                *e.params, *e.params->shared(), e.window->settings.layout,
                kelvane_ui::theme::current()));
            // Set last, so frames go on until the picture is complete. A frame that started before
            // this and ends after it still counts.
            done = true;
        });
        double this_longest = 0;
        while (!done)
            this_longest = std::max(this_longest, timed_frame());
        // The task holds references to locals such as done, so it has to end before this iteration
        // does; destroying a thread that wasn't joined would also end the program.
        task.join();
        if (first < 0)
            first = this_longest;
        // This takes in the first picture too, so the overall longest is never below the first
        // one.
        longest = std::max(longest, this_longest);
    }
    state.counters["longest_frame_alone_ms"] = alone;
    state.counters["first_longest_frame_ms"] = first;
    state.counters["longest_frame_ms"] = longest;
}
// The fixed count gives one first picture and four later ones.
BENCHMARK(BM_PatchViewFrameWhilePublishing)->Unit(benchmark::kMillisecond)->Iterations(5);

// 1200 x 600 at a scale of 1.25 gives 1500 x 750 pixels.
void BM_Screenshot1500x750(benchmark::State& state) {
    Editor e;
    for (auto _ : state)
        benchmark::DoNotOptimize(
            kelplugin::editor::screenshot(*e.window, e.host, {1200, 600}, 1.25f));
}
BENCHMARK(BM_Screenshot1500x750)->Unit(benchmark::kMillisecond);

} // namespace
