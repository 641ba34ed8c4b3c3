// One pass of the off-screen snapshot over the widget comparison scene at the
// publishing size: 1280 × 720 points at 1.25 pixels per point.

#include "kelvane_ui/gui/visuals.hpp"
#include "kelvane_ui/snapshot/snapshot.hpp"
#include "kelvane_ui/testing/frame_driver.hpp"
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

// One character typed into a note of N bytes, in the notes' many-line field:
// one frame of the field with the typed text, at the note's start (every line
// after it moves) and at its end. The time should hardly grow with N: an edit lays out the lines
// around it, not the whole note.
void BM_TypeIntoLongNote(benchmark::State& state) {
    testing::FrameDriver d({1200, 600});
    theme::install(d.ctx());
    const std::string sentence =
        "Each of eight voices plays a detuned pair from the keyboard: a saw and a pulse. ";
    std::string text;
    for (int i = 1; text.size() < static_cast<std::size_t>(state.range(0)); ++i)
        text += i % 8 == 0 ? sentence + "\n" : sentence;
    const gui::Rect field{{20, 440}, {1180, 580}};
    const auto ui = [&](gui::Context& ctx) {
        gui::Ui ui = ctx.layer_ui(gui::Layer::middle);
        gui::Ui::TextEditOptions options;
        options.multiline = true;
        options.font = gui::FontId::proportional(12);
        ui.text_edit(field, gui::Id("notes"), text, options);
    };
    d.run(2, ui);
    d.step(testing::FrameDriver::click(field.center()), ui);
    const gui::Key to = state.range(1) == 0 ? gui::Key::Home : gui::Key::End;
    d.step({testing::FrameDriver::key(to, true, {.ctrl = true}),
            testing::FrameDriver::key(to, false, {.ctrl = true})},
           ui);
    state.SetLabel(std::to_string(text.size()) + " bytes, at the " +
                   (state.range(1) == 0 ? "start" : "end"));
    for (auto _ : state)
        d.step({testing::FrameDriver::text("x")}, ui);
}
BENCHMARK(BM_TypeIntoLongNote)
    ->ArgsProduct({{9'000, 90'000, 900'000}, {0, 1}})
    ->Unit(benchmark::kMicrosecond);

} // namespace
