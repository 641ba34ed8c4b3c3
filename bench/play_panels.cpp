// The UI thread's cost of one frame of the title bar, the play view and the
// keyboard panel, drawn without a window.

#include "kel_testing/temp_dir.hpp"
#include "kelplugin/editor/keys.hpp"
#include "kelplugin/editor/title_bar.hpp"
#include "kelplugin/editor/window.hpp"
#include "kelvane_ui/testing/frame_driver.hpp"
#include "keyboards/layouts.hpp"

#include <benchmark/benchmark.h>

namespace {

namespace gui = kelvane_ui::gui;

// Times frames that draw the title bar, the play view and the keyboard panel through a frame
// driver. One lambda draws all three from the same shared state and window, and the first two also
// take the same parameters and patch info. NoHost drops the gestures it is given and reports that
// the program is not standalone.
struct NoHost final : kelplugin::host::Gestures {
    void begin(std::uint32_t) override {}
    void set(std::uint32_t, double) override {}
    void end(std::uint32_t) override {}
    bool standalone() const override { return false; }
};

void BM_TitleBarPlayViewAndKeys(benchmark::State& state) {
    kel_test::TempDir data;
    // Set before the parameters are made, so that code reading the variable from here on finds the
    // temporary folder.
    kel_test::ScopedEnv env{"KELVANE_DATA_DIR", data.path().string()};
    auto params = std::make_shared<kelplugin::KelParams>();
    kelplugin::Shared& shared = *params->shared();
    NoHost gestures;
    kelplugin::editor::Window window;
    window.keys.runtime = *keyboards::Keyboard::from_json(keyboards::LAYOUTS[0].json);
    kelplugin::PatchInfo info;
    info.variations = 4;
    info.used.fill(true);
    for (std::size_t k = 0; k < kelplugin::macro_count; ++k)
        info.macro_names[k] = "Macro " + std::to_string(k + 1);
    std::array<gui::Rect, 4> rects;
    const float widths[4] = {1176 - 444, 180, 100, 128};
    float x = 12;
    // The four columns fill x = 12 to 1188: 732 + 180 + 100 + 128 is 1140, and three gaps of 12
    // make 1176. The 444 taken off the first width is the other three widths plus those gaps.
    for (std::size_t i = 0; i < 4; ++i) {
        rects[i] = {{x, 66}, {x + widths[i], 282}};
        x += widths[i] + 12;
    }
    kelvane_ui::testing::FrameDriver driver({1200, 600});
    auto frame = [&](gui::Context& ctx) {
        gui::Ui ui = ctx.layer_ui(gui::Layer::middle);
        kelplugin::editor::title_bar(ui, {{12, 12}, {1188, 54}}, *params, shared, gestures, window,
                                     info);
        kelplugin::editor::play_view(ui, rects, 8, *params, shared, gestures, window, info, 0);
        kelplugin::editor::keys::KeyPanel::show(window.keys, ui, {{12, 400}, {1188, 588}},
                                                shared.notes, std::nullopt);
    };
    // Two untimed frames come first, so work done only on the first frames stays out of the
    // result.
    driver.run(2, frame);
    for (auto _ : state)
        driver.step({}, frame);
}
BENCHMARK(BM_TitleBarPlayViewAndKeys)->Unit(benchmark::kMicrosecond);

} // namespace
