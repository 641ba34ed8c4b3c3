// One frame of a native module's screen: hashing its drawing list, and
// rendering it when it changed.

#include "kelplugin/editor/patch/drawings.hpp"
#include "kelvane_ui/testing/frame_driver.hpp"
#include "native_host/views.hpp"

#include <benchmark/benchmark.h>

#include <numeric>

namespace {

using namespace kelplugin::editor::patch;

// A filled rectangle over (0, 0) to (w, h) in a shade of red.
std::vector<float> filled(float w, float h, float shade) {
    std::vector<float> body = {0, 0, -1, -1, 0, shade, 0.2f, 0.2f, 1, 0, 0, 0, 0, 1, 0, 0, 1,
                               0, 0, 0,  0,  0, 0,     4,    0,    0, 0, w, 0, w, h, 0, h};
    std::vector<float> op = {1, static_cast<float>(body.size())};
    op.insert(op.end(), body.begin(), body.end());
    return op;
}

struct Screen {
    static inline std::vector<float> list;
    static const float* draw(void*, std::uint32_t* count) {
        *count = static_cast<std::uint32_t>(list.size());
        return list.data();
    }
};

void hash_list(benchmark::State& state) {
    std::vector<float> values(20000);
    std::iota(values.begin(), values.end(), 0.0f);
    for (auto _ : state)
        benchmark::DoNotOptimize(list_hash(values));
}
BENCHMARK(hash_list);

void render_1024_by_512(benchmark::State& state) {
    auto slot = std::make_shared<native_host::Slot>();
    auto library = std::make_shared<native_host::Library>();
    library->draw = Screen::draw;
    slot->library = library;
    int instance = 0;
    slot->instance = &instance;
    const std::uint64_t view = native_host::NEXT_VIEW.fetch_add(1);
    native_host::VIEWS.insert(view, slot);
    kelplugin::editor::own_panels::OwnPanel own;
    own.width = 1024;
    own.height = 512;
    own.key = 1;
    rovivev::patch::ModuleInst module;
    module.id = 1;
    module.kind = "native/Bench/Screen";
    const std::vector<float> lists[2] = {filled(1024, 512, 0.8f), filled(1024, 512, 0.6f)};
    Drawings drawings;
    kelvane_ui::testing::FrameDriver d({1100, 600});
    d.step({}, [&](kelvane_ui::gui::Context& ctx) {
        const auto painter = ctx.layer_painter(kelvane_ui::gui::Layer::middle);
        std::size_t n = 0;
        // A changed list each time, so every frame renders.
        for (auto _ : state) {
            Screen::list = lists[n++ % 2];
            drawings.show(painter, module, view, own, {0, 0}, 1.0f);
            // The renderer would take the picture each frame.
            state.PauseTiming();
            ctx.textures()->take_delta();
            state.ResumeTiming();
        }
    });
    native_host::VIEWS.remove(view);
}
BENCHMARK(render_1024_by_512)->Unit(benchmark::kMillisecond);

} // namespace
