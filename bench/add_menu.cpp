// One frame of the open add-module menu with 400 kinds on offer: the group
// list (every group's modules, the Faust and maker lists) and a search.

#include "kelplugin/editor/patch/add_menu.hpp"
#include "lists/lists_fixture.hpp"

#include "kelvane_ui/testing/frame_driver.hpp"
#include "rovivev/manifest.hpp"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>

namespace {

using namespace kelplugin::editor::patch;
using kelvane_ui::testing::FrameDriver;
namespace gui = kelvane_ui::gui;

// Fills the catalogue up to 400 kinds with Faust scripts and compiled modules
// of a few makers.
kel_lists_test::Catalogue& four_hundred() {
    static auto* catalogue = [] {
        auto* c = new kel_lists_test::Catalogue;
        const char* categories[] = {"osc", "filter", "fx", "env", "mix"};
        for (std::size_t i = rovivev::manifest::all().size(), n = 0; i < 400; ++i, ++n) {
            char kind[48];
            if (n % 2 == 0) {
                std::snprintf(kind, sizeof kind, "faust/Bench%03zu", n);
                c->faust(kind, categories[n % 5]);
            } else {
                std::snprintf(kind, sizeof kind, "native/Bench%03zu", n);
                c->native(kind, categories[n % 5], "Maker " + std::to_string(n % 7));
            }
        }
        return c;
    }();
    return *catalogue;
}

// A canvas with its context menu open on the add-module menu, after `typed`
// was typed into the menu's field.
struct OpenMenu {
    FrameDriver d;
    std::vector<Action> actions;
    void frame(std::vector<gui::Event> events) {
        d.step(std::move(events), [&](gui::Context& ctx) {
            gui::Ui ui = ctx.layer_ui(gui::Layer::middle);
            const gui::Response spot =
                ui.interact({{0, 0}, {800, 600}}, gui::Id("canvas"), gui::Sense::click_only());
            if (spot.secondary_clicked)
                reset_add_menu(ctx);
            spot.context_menu([&](gui::Ui& menu) {
                add_menu(menu, Area::voice, {3, 2}, {}, actions);
            });
        });
    }
    explicit OpenMenu(const char* typed) {
        frame({FrameDriver::move({20, 20})});
        frame(FrameDriver::click({20, 20}, gui::PointerButton::secondary));
        frame({});
        if (*typed != 0)
            frame({FrameDriver::text(typed)});
        frame({});
    }
};

void open_menu(benchmark::State& state, const char* typed) {
    four_hundred();
    OpenMenu menu(typed);
    for (auto _ : state)
        menu.frame({});
    state.counters["kinds"] = static_cast<double>(rovivev::manifest::all().size());
}
BENCHMARK_CAPTURE(open_menu, groups, "");
BENCHMARK_CAPTURE(open_menu, search, "bench0");

} // namespace
