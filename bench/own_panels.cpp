// Own module panels re-toned into the look on the editor thread: a maker's
// light panel drawn through the tones at zoom 1 and 2, and the tone of single
// colours (a recorded fill, a mark on the ground, a coloured mark on a field).

#include "kelplugin/editor/own_panels.hpp"

#include <benchmark/benchmark.h>

#include <string>

namespace {

using kelplugin::editor::own_panels::Tones;

// A maker's panel as drawn on light grey: a ground, a header band, eight knobs
// with pointers and labels, six jacks with rings, a meter and a logo path.
std::string maker_panel() {
    std::string s = "<svg xmlns='http://www.w3.org/2000/svg' width='255' height='195'>"
                    "<rect width='255' height='195' fill='#f0f0f0'/>"
                    "<rect x='0' y='0' width='255' height='22' fill='#d8dce2'/>"
                    "<text x='8' y='15' font-size='11' fill='#202020'>Chorus</text>"
                    "<path d='M226 5 l12 6 l-12 6 z' fill='#c03030'/>";
    for (int i = 0; i < 8; ++i) {
        const std::string x = std::to_string(24 + (i % 4) * 60);
        const std::string y = std::to_string(50 + (i / 4) * 55);
        s += "<circle cx='" + x + "' cy='" + y +
             "' r='15' fill='#ffffff' stroke='#404040' stroke-width='1.5'/>"
             "<line x1='" +
             x + "' y1='" + y + "' x2='" + x + "' y2='" + std::to_string(50 + (i / 4) * 55 - 12) +
             "' stroke='#101010' stroke-width='2'/>"
             "<text x='" +
             x + "' y='" + std::to_string(50 + (i / 4) * 55 + 26) +
             "' font-size='8' text-anchor='middle' fill='#505050'>Knob</text>";
    }
    for (int i = 0; i < 6; ++i) {
        const std::string x = std::to_string(20 + i * 40);
        s += "<circle cx='" + x + "' cy='175' r='7' fill='#303030' stroke='#a0a0a0'/>" +
             "<circle cx='" + x + "' cy='175' r='3' fill='#000000'/>";
    }
    s += "<rect x='240' y='40' width='8' height='100' fill='#e0e0e0' stroke='#707070'/>"
         "<rect x='241' y='90' width='6' height='49' fill='#2f9e44'/></svg>";
    return s;
}

Tones dark_look() {
    return {{0.94f, 0.94f, 0.94f, 1},
            {0.19f, 0.21f, 0.24f, 1},
            {0.08f, 0.09f, 0.1f, 1},
            {0.86f, 0.88f, 0.9f, 1}};
}

void BM_OwnPanelDrawn(benchmark::State& state) {
    const std::string art = maker_panel();
    const Tones tones = dark_look();
    const auto zoom = static_cast<std::uint32_t>(state.range(0));
    for (auto _ : state)
        benchmark::DoNotOptimize(
            kelplugin::editor::own_panels::drawn(art, 255 * zoom, 195 * zoom, tones));
}
BENCHMARK(BM_OwnPanelDrawn)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

void BM_TonesOf(benchmark::State& state) {
    const Tones tones = dark_look();
    veridu::PaintContext context;
    veridu::Rgba paint{0.1f, 0.1f, 0.1f, 1};
    switch (state.range(0)) {
    case 0: // a large fill being recorded as a field
        context.recorded = true;
        paint = {0.85f, 0.86f, 0.88f, 1};
        break;
    case 1: // a dark mark on the art ground
        break;
    case 2: // a coloured mark on a field of its own
        context.ground = veridu::Rgba{0.2f, 0.2f, 0.25f, 1};
        paint = {0.9f, 0.2f, 0.15f, 1};
        break;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(tones.of(paint, context));
}
BENCHMARK(BM_TonesOf)->DenseRange(0, 2)->Unit(benchmark::kNanosecond);

} // namespace
