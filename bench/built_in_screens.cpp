// The built-in modules with screens: a sample's tick and a screen's draw,
// through the C entry points.

#include "Chaos/chaos.hpp"
#include "Multiband/multiband.hpp"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <vector>

namespace {

struct Table {
    explicit Table(kelvane_built_in_table& (*fill)(kelvane_built_in_table&) noexcept, float rate) {
        fill(t);
        p = t.new_instance(rate);
    }
    ~Table() { t.free_instance(p); }
    Table(const Table&) = delete;
    Table& operator=(const Table&) = delete;
    kelvane_built_in_table t{};
    void* p = nullptr;
};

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
        if (fading && i % 400 == 0)
            m.t.set_param(m.p, 4, (i / 400) % 2 ? 5.0f : 6.0f);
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

template <auto Fill> void BM_Draw(benchmark::State& state) {
    Table m(Fill, 48000);
    const auto n = noise();
    std::vector<float> in(3), out(4);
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
