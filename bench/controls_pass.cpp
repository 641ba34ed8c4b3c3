// The controls of one panel with 24 knobs, headless: captions at their common
// size, the knobs and their menus, and the hover box of the knob under the
// pointer.

#include "controls_pass.hpp"

#include "kelplugin/editor/patch/plan.hpp"
#include "kelplugin/editor/patch/view.hpp"

#include "kelvane_ui/testing/frame_driver.hpp"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

namespace gui = kelvane_ui::gui;
namespace canvas = kelplugin::editor::canvas;
using rovivev::patch::Area;

// Measures the control pass of a single panel by building a module spec with 24 knobs, placing it
// in an otherwise empty patch and laying out its plan once. Each iteration then runs one headless
// frame that calls plan_controls on that same panel. View, panel and plan live across frames,
// while the frame description and the child ui are made anew in each. The two lists that the frame
// is given are emptied after every step.
const rovivev::spec::Spec& knobs24() {
    static const rovivev::spec::Spec& spec = [] {
        std::vector<std::string> names;
        for (int i = 0; i < 24; ++i)
            names.push_back("Knob number " + std::to_string(i + 1));
        std::vector<rovivev::spec::ParamSpec> params(24);
        for (int i = 0; i < 24; ++i) {
            // The strings in names end with this lambda, so the spec takes the text that keep_text
            // returns instead.
            params[i].name = rovivev::spec::keep_text(names[i]);
            params[i].max = 1.0f;
        }
        rovivev::spec::Spec s;
        s.kind = "kel/Bench24";
        s.category = "level";
        s.params = params;
        // A plain return would deduce a Spec by value and copy it; the wrapper carries the
        // reference out.
        return std::cref(rovivev::spec::keep_forever(s));
    }();
    return spec;
}

void PlannedPanel(benchmark::State& state) {
    const rovivev::spec::Spec& spec = knobs24();
    kelplugin::editor::patch::PatchView view;
    view.patch = rovivev::patch::Patch();
    const std::uint32_t id = view.patch->add_module(spec, Area::voice, 0, 0, "Bench");
    canvas::PlacedPanel panel;
    // This points into the patch, so the module is looked up after it was added and the patch gets
    // no further modules.
    panel.module = view.patch->find(id);
    panel.ports.plan = kelplugin::editor::patch::plan(spec);
    // The panel is 255 wide and starts at y = 10, so its bottom edge is 10 plus the planned
    // height.
    panel.rect = {{10, 10}, {265, 10 + panel.ports.plan->height}};
    std::vector<kelplugin::editor::patch::Action> actions;
    std::vector<kelplugin::editor::patch::KnobTurn> edits;
    kelvane_ui::testing::FrameDriver driver({800, 600});
    // Puts the pointer over the panel in an untimed frame that draws nothing; the timed frames
    // send no events.
    driver.step({kelvane_ui::testing::FrameDriver::move({30, 30})}, [](gui::Context&) {});
    for (auto _ : state) {
        driver.step({}, [&](gui::Context& ctx) {
            gui::Ui ui = ctx.layer_ui(gui::Layer::middle);
            const gui::InputState& in = ui.input();
            canvas::Frame f{view,
                            *view.patch,
                            Area::voice,
                            {{0, 0}, {800, 600}},
                            {10, 10},
                            1.0f,
                            in,
                            actions,
                            edits,
                            {},
                            {},
                            {},
                            in.pointer.pos,
                            {},
                            0};
            bool hover = false;
            gui::Ui inner = ui.child(panel.rect);
            canvas::PanelControls c{f, inner, panel, spec, hover};
            canvas::plan_controls(c);
            benchmark::DoNotOptimize(hover);
        });
        // Without this, anything the controls add would pile up from frame to frame and change
        // what is measured.
        actions.clear();
        edits.clear();
    }
}
BENCHMARK(PlannedPanel)->Unit(benchmark::kMicrosecond);

} // namespace
