// Panel art: a representative module panel drawn at zoom 1 and 2 and its
// labels, reading art of 100 kB and 1 MB, heavy art of the shapes that once
// took minutes (many rules for one class, one rule written many times, many
// fills over many elements, long path data, a gradient of many stops over
// many shapes) read as the editor reads a panel, and refused past the bounds,
// a long stroked curve of a drawing list, and one full-canvas fill.

#include "support/heavy_art.hpp"
#include "veridu/drawing.hpp"
#include "veridu/panel.hpp"
#include "veridu/svg.hpp"

#include <benchmark/benchmark.h>

#include <cmath>
#include <string>

namespace {

using namespace veridu;

// About 40 shapes: a gradient face, knobs with strokes, jacks, lights, texts.
std::string panel() {
    std::string s = "<svg xmlns='http://www.w3.org/2000/svg' width='258' height='180'>"
                    "<defs><linearGradient id='face' x1='0' y1='0' x2='0' y2='1'>"
                    "<stop offset='0' stop-color='#3a3f4a'/><stop offset='1' "
                    "stop-color='#1c1f26'/></linearGradient></defs>"
                    "<rect width='258' height='180' rx='4' fill='url(#face)'/>"
                    "<rect x='4' y='4' width='250' height='18' rx='2' fill='#11141a'/>"
                    "<text x='10' y='17' font-size='11' fill='#ddd'>Filter</text>";
    for (int i = 0; i < 6; ++i) {
        std::string x = std::to_string(25 + i * 42);
        s += "<g transform='translate(" + x + " 70) rotate(" + std::to_string(i * 30 - 60) +
             ")'>"
             "<circle r='16' fill='#0d0f13' stroke='#5a6270' stroke-width='1.5'/>"
             "<circle r='11' fill='#2b303a'/>"
             "<path d='M0 -3 L0 -11' stroke='#e8b04a' stroke-width='2' stroke-linecap='round'/>"
             "</g><text x='" +
             x +
             "' y='100' font-size='9' text-anchor='middle' "
             "fill='#aab'>K" +
             std::to_string(i) + "</text>";
    }
    for (int i = 0; i < 5; ++i) {
        std::string x = std::to_string(30 + i * 50);
        s += "<circle cx='" + x +
             "' cy='150' r='8' fill='#000' stroke='#999' "
             "stroke-width='1.2'/><circle cx='" +
             x + "' cy='130' r='3' fill='#c0392b'/>";
    }
    s += "<polyline points='10,115 40,108 70,120 100,106 130,118 160,110 190,121 220,109 250,116'"
         " fill='none' stroke='#6fb3e0' stroke-width='1.5' stroke-linejoin='round'/>"
         "<path d='M200 140 a12 12 0 1 1 24 0 a12 12 0 1 1 -24 0 z' fill='none' stroke='#88909c'"
         " stroke-width='2'/></svg>";
    return s;
}

void BM_RenderPanel(benchmark::State& state) {
    const std::string art = panel();
    const auto zoom = static_cast<std::uint32_t>(state.range(0));
    for (auto _ : state)
        benchmark::DoNotOptimize(render_sized(art, 258 * zoom, 180 * zoom, identity_color));
}
BENCHMARK(BM_RenderPanel)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

void BM_PanelLabels(benchmark::State& state) {
    const std::string art = panel();
    for (auto _ : state)
        benchmark::DoNotOptimize(labels(art));
}
BENCHMARK(BM_PanelLabels)->Unit(benchmark::kMicrosecond);

// Reading grows with the art, never faster: 100 kB and 1 MB of "&", and of
// ordinary panel art (the panel's shapes repeated), each read as a document.
std::string of_size(std::size_t bytes, bool ampersands) {
    const std::string art = panel();
    const std::size_t body = art.find('>') + 1;
    const std::string open = art.substr(0, body);
    const std::string shapes = art.substr(body, art.size() - body - 6);
    std::string s = open;
    while (s.size() + 6 < bytes)
        s += ampersands ? std::string(bytes - 6 - s.size(), '&') : shapes;
    return s + "</svg>";
}

// Arguments: the size in bytes, and 1 for "&" or 0 for panel art.
void BM_ReadArt(benchmark::State& state) {
    const std::string art = of_size(static_cast<std::size_t>(state.range(0)), state.range(1) == 1);
    for (auto _ : state)
        benchmark::DoNotOptimize(document(art));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * art.size()));
}
BENCHMARK(BM_ReadArt)
    ->ArgNames({"bytes", "ampersands"})
    ->Args({100'000, 1})
    ->Args({1'000'000, 1})
    ->Args({100'000, 0})
    ->Args({1'000'000, 0})
    ->Unit(benchmark::kMillisecond);

// Arguments: the shape (0 to 4) and its count of rules, repeats, fills,
// curves or stops; the elements or shapes are those of the shape: 2,000, or
// 5,000 for the fills.
std::string heavy(int shape, int count) {
    using namespace veridu::testing;
    switch (shape) {
    case 0:
        return rules_over_elements(count, 2000);
    case 1:
        return repeated_rule(count, 2000);
    case 2:
        return fills_over_elements(count, 5000);
    case 3:
        return path_data(count);
    default:
        return gradient(count, 2000);
    }
}

void BM_HeavyArt(benchmark::State& state) {
    const std::string art =
        heavy(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    for (auto _ : state) {
        benchmark::DoNotOptimize(reading(art));
        benchmark::DoNotOptimize(render_sized(art, 510, 390, identity_color));
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * art.size()));
}
BENCHMARK(BM_HeavyArt)
    ->ArgNames({"shape", "count"})
    ->Args({0, 3000})
    ->Args({1, 1000})
    ->Args({2, 12000})
    ->Args({3, 5000})
    ->Args({4, 100})
    // Past the bounds at the sizes that once took minutes: how long a refusal takes.
    ->Args({1, 100000})
    ->Args({3, 290000})
    ->Args({4, 100000})
    ->Unit(benchmark::kMillisecond);

void BM_DrawingStrokedCurve(benchmark::State& state) {
    // One stroke record: clip, solid paint, width, cap, join, miter, one open
    // contour of 2,000 points.
    std::vector<float> list{2, 0, 1, 0, 0, 0, 0, 0.4f, 0.8f, 1,    1, 0.4f, 0.8f, 1,    1, 1,
                            0, 0, 1, 0, 0, 0, 0, 0,    1,    1.5f, 1, 1,    10,   2000, 0};
    for (int i = 0; i < 2000; ++i) {
        float x = i * 600.0f / 2000;
        list.push_back(x);
        list.push_back(150 + 120 * std::sin(x * 0.05f) * std::cos(x * 0.013f));
    }
    list[1] = static_cast<float>(list.size() - 2);
    const Drawing d = Drawing::read(list);
    for (auto _ : state)
        benchmark::DoNotOptimize(d.render(600, 300, {}, 300, 0, 0, 1, {}, identity_color));
}
BENCHMARK(BM_DrawingStrokedCurve)->Unit(benchmark::kMicrosecond);

void BM_FullCanvasFill(benchmark::State& state) {
    Canvas canvas(2048, 2048);
    Cover cover(2048, 2048);
    const std::vector<Point> polygon{{-10, 3}, {2060, -4}, {2051, 2050}, {-3, 2041}};
    for (auto _ : state) {
        cover.clear();
        cover.polygon(polygon);
        canvas.fill(cover, Solid{{0.2f, 0.4f, 0.6f, 0.9f}}, false, {}, 1);
        benchmark::DoNotOptimize(canvas.pixels.data());
    }
}
BENCHMARK(BM_FullCanvasFill)->Unit(benchmark::kMillisecond);

} // namespace
