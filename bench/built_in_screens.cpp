// The built-in modules with screens: a sample's tick and a screen's draw,
// through the C entry points.

#include "Chaos/chaos.hpp"
#include "EQ/eq.hpp"
#include "Multiband/multiband.hpp"
#include "SpectrumAnalyser/spectrum.hpp"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

namespace {

// Runs modules through a table of C functions: a fill function writes the entries, new_instance
// returns an untyped pointer, and later calls pass that pointer back. Two wrappers own such a
// table and its instance, a bare one here and one in eq_spectrum that also connects two inputs and
// keeps its own noise. The tick benchmarks time one sample per iteration, while the draw
// benchmarks first feed samples untimed and then time the draw call alone.
struct Table {
    explicit Table(kelvane_built_in_table& (*fill)(kelvane_built_in_table&) noexcept, float rate) {
        fill(t);
        p = t.new_instance(rate);
    }
    ~Table() { t.free_instance(p); }
    // The destructor frees the instance, so a copy would free the same one a second time.
    Table(const Table&) = delete;
    Table& operator=(const Table&) = delete;
    kelvane_built_in_table t{};
    void* p = nullptr;
};

// The callers mask their index with 8191, which relies on this length being exactly 8192. The
// fixed seed feeds every benchmark here the same values.
std::vector<float> noise() {
    std::minstd_rand random(1);
    std::uniform_real_distribution<float> volts(-5.0f, 5.0f);
    std::vector<float> v(8192);
    for (float& x : v)
        x = volts(random);
    return v;
}

// Six bands with L, R and Key cabled; with `fading`, the band count flips
// between 5 and 6 every 400 samples, so that a layout fade is always running.
void BM_MultibandTick(benchmark::State& state) {
    const bool fading = state.range(0) != 0;
    Table m(&multiband::kelvane_built_in, 48000);
    const std::uint8_t flags[] = {1, 1, 1};
    m.t.connected(m.p, flags, 3);
    m.t.set_param(m.p, 4, 6);
    const auto n = noise();
    float in[3] = {}, out[2] = {};
    std::size_t i = 0;
    for (auto _ : state) {
        // At i = 0 this sets 6 again, at 400 it sets 5, at 800 it goes back to 6. The cost of
        // set_param is part of the timed loop, spread over 400 samples.
        if (fading && i % 400 == 0)
            m.t.set_param(m.p, 4, (i / 400) % 2 ? 5.0f : 6.0f);
        // The index moves by one per sample, so the three inputs carry the same noise, each one
        // sample ahead of the one before.
        in[0] = n[i & 8191];
        in[1] = n[(i + 1) & 8191];
        in[2] = n[(i + 2) & 8191];
        ++i;
        m.t.tick(m.p, in, out);
        benchmark::DoNotOptimize(out);
    }
}
BENCHMARK(BM_MultibandTick)->Arg(0)->Arg(1)->ArgName("fading");

// Rate 0.5 Hz at 48 kHz takes one step a sample; 4000 Hz at 8 kHz takes 32.
void BM_ChaosTick(benchmark::State& state) {
    const auto rate = static_cast<float>(state.range(0));
    // Benchmark arguments are integers, so the rate comes in tenths of a hertz: 5 becomes 0.5 and
    // 40000 becomes 4000.
    const auto hz = static_cast<float>(state.range(1)) / 10;
    Table c(&chaos::kelvane_built_in, rate);
    c.t.set_param(c.p, 1, hz);
    float in = 0, out[4] = {};
    for (auto _ : state) {
        c.t.tick(c.p, &in, out);
        benchmark::DoNotOptimize(out);
    }
}
BENCHMARK(BM_ChaosTick)->Args({48000, 5})->Args({8000, 40000})->ArgNames({"rate", "hz_x10"});

// The fill function is a template argument, so each module gets its own benchmark from the same
// body.
template <auto Fill> void BM_Draw(benchmark::State& state) {
    Table m(Fill, 48000);
    const auto n = noise();
    // One size serves both modules: Multiband reads three inputs and Chaos writes four outputs.
    std::vector<float> in(3), out(4);
    // One second of samples gives the screen something to show before timing starts. Only the
    // first input gets noise, the others stay at 0.
    for (std::size_t i = 0; i < 48000; ++i) {
        in[0] = n[i & 8191];
        m.t.tick(m.p, in.data(), out.data());
    }
    for (auto _ : state) {
        std::uint32_t words = 0;
        benchmark::DoNotOptimize(m.t.draw(m.p, &words));
    }
}
BENCHMARK(BM_Draw<&multiband::kelvane_built_in>)->Name("BM_MultibandDraw");
BENCHMARK(BM_Draw<&chaos::kelvane_built_in>)->Name("BM_ChaosDraw");

} // namespace

// EQ and Spectrum, each with its own table holding stereo noise.
namespace eq_spectrum {

class Table {
public:
    explicit Table(kelvane_built_in_table& (*fill)(kelvane_built_in_table&) noexcept,
                   float rate = 48000) {
        fill(t);
        p = t.new_instance(rate);
        const std::uint8_t both[2] = {1, 1};
        t.connected(p, both, 2);
        // The noise member has its 8192 elements before this body runs, so the loop below only
        // overwrites them.
        std::minstd_rand random(1);
        std::uniform_real_distribution<float> volts(-5.0f, 5.0f);
        for (float& v : noise)
            v = volts(random);
    }
    ~Table() { t.free_instance(p); }

    // Callers count n up by one, so the second channel is the first one sample ahead. The mask
    // lets n grow without end.
    void tick(std::size_t n) {
        const float in[2] = {noise[n & 8191], noise[(n + 1) & 8191]};
        t.tick(p, in, out);
    }

    kelvane_built_in_table t{};
    void* p = nullptr;
    std::vector<float> noise = std::vector<float>(8192);
    float out[2] = {};
};

// Gives every band a shape, a gain and a slope. Shapes run from 1 to 7 and then repeat: band 0
// gets 1, band 6 gets 7, band 7 gets 1 again.
void eight_bands(Table& e) {
    for (std::size_t n = 0; n < eq::band_count; ++n) {
        e.t.set_param(e.p, eq::shape_knob(n), static_cast<float>(1 + n % 7));
        e.t.set_param(e.p, eq::gain_knob(n), 6);
        e.t.set_param(e.p, eq::slope_knob(n), 2);
    }
}

void BM_EqTick(benchmark::State& state) {
    const bool bands = state.range(0) != 0;
    const bool gliding = state.range(1) != 0;
    Table e(&eq::kelvane_built_in);
    if (bands)
        eight_bands(e);
    std::size_t n = 0;
    for (auto _ : state) {
        // Every 5 ms a new frequency for every band keeps the glides going.
        if (gliding && n % 240 == 0)
            for (std::size_t b = 0; b < eq::band_count; ++b)
                e.t.set_param(e.p, eq::freq_knob(b), (n / 240) % 2 ? 500.0f : 2000.0f);
        // The count goes up after the sample, so the check above sees n = 0 first and sets 2000
        // Hz; n = 240 sets 500 Hz and n = 480 sets 2000 Hz again.
        e.tick(n++);
        benchmark::DoNotOptimize(e.out);
    }
}
// The three cases are the default knobs, all bands set and still, and all bands set with moving
// frequencies.
BENCHMARK(BM_EqTick)->ArgNames({"bands", "gliding"})->Args({0, 0})->Args({1, 0})->Args({1, 1});

void BM_SpectrumTick(benchmark::State& state) {
    Table s(&spectrum::kelvane_built_in);
    std::size_t n = 0;
    for (auto _ : state) {
        s.tick(n++);
        benchmark::DoNotOptimize(s.out);
    }
}
BENCHMARK(BM_SpectrumTick);

// Passes through the noise table exactly once before timing. No tick runs between the timed draws,
// so they get no new audio. Knobs and pointer have to be set by the caller beforehand.
void draw(benchmark::State& state, Table& m) {
    for (std::size_t n = 0; n < 8192; ++n)
        m.tick(n);
    for (auto _ : state) {
        std::uint32_t words = 0;
        benchmark::DoNotOptimize(m.t.draw(m.p, &words));
    }
}

void BM_EqDraw(benchmark::State& state) {
    Table e(&eq::kelvane_built_in);
    eight_bands(e);
    e.t.pointer(e.p, 1, 0, 0, 255, 119, 0, 0); // the strip shows too
    draw(state, e);
}
BENCHMARK(BM_EqDraw)->Unit(benchmark::kMicrosecond);

void BM_SpectrumDraw(benchmark::State& state) {
    Table s(&spectrum::kelvane_built_in);
    s.t.set_param(s.p, 4, 1);
    s.t.pointer(s.p, 3, 0, 0, 120, 80, 0, 0);
    draw(state, s);
}
BENCHMARK(BM_SpectrumDraw)->Unit(benchmark::kMicrosecond);

} // namespace eq_spectrum
