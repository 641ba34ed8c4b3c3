// The editor window's frame loop when nothing asks for a frame: the cost of
// one 15 ms tick of an idle editor (a few comparisons and a read of each
// watched host parameter).
#include "gui_host/editor/window_handler.hpp"

#include "kelplugin/params.hpp"

#include <benchmark/benchmark.h>

namespace {

using namespace gui_host::editor;

struct IdleWindow final : FramePort {
    kelplugin::KelParams params;
    bool has_renderer() override { return true; }
    void rebuild(LostFlag, Size) override {}
    void resize_renderer(Size) override {}
    float scale() override { return 1; }
    double normalized(std::uint32_t id) override { return params.get_normalized(id).value_or(0); }
    Painted paint(kelvane_ui::gui::RawInput) override { return {}; }
};

void idle_frame_step(benchmark::State& state) {
    IdleWindow window;
    GuiWindowHandler::Setup setup;
    setup.logical_size = {1200, 600};
    for (const kelplugin::ParamDesc& d : kelplugin::param_descs()) {
        setup.param_ids.push_back(d.id);
        setup.param_values.push_back(window.normalized(d.id));
    }
    GuiWindowHandler handler(window, std::move(setup));
    handler.tick(); // the first frame paints
    for (auto _ : state)
        benchmark::DoNotOptimize(handler.tick());
}
BENCHMARK(idle_frame_step);

} // namespace
