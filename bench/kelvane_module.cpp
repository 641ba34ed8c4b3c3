// The module SDK's costs: one frame of a typical screen as a draw list, and a
// sample through the C tick entry point against a direct call of the module.

#include <kelvane_module/abi.hpp>
#include <kelvane_module/drawing.hpp>

#include <benchmark/benchmark.h>

#include <array>
#include <cmath>
#include <string>
#include <vector>

namespace {

using namespace kelvane_module;

// A screen's frame: a 512-point curve, the area under it and 100 value texts.
void BM_ScreenFrame(benchmark::State& state) {
    // x runs from 8 to 8 + 239 * 511 / 511 = 247, the clip's left and right edges; y stays between
    // 48 and 128, inside the clip's 22 to 154.
    std::vector<panel::Point> curve(512);
    for (std::size_t i = 0; i < curve.size(); ++i) {
        const float x = 8 + 239.0f * static_cast<float>(i) / 511.0f;
        curve[i] = {x, 88 + 40 * std::sin(x * 0.05f)};
    }
    std::vector<panel::Point> area = curve;
    // Right corner before left: the curve ends at x = 247, so this order closes the outline along
    // the bottom without crossing it.
    area.push_back({247, 154});
    area.push_back({8, 154});
    // Built before the timed loop, so that formatting the numbers is not measured.
    std::vector<std::string> labels;
    for (int i = 0; i < 100; ++i)
        labels.push_back(std::to_string(i * 125) + " Hz");
    const panel::Color line{0.4f, 0.8f, 0.6f, 1};
    for (auto _ : state) {
        // A new list each pass; otherwise the words of earlier frames would pile up.
        panel::Drawing d;
        d.clip = {{8, 22, 247, 154}};
        d.fill_down(area, line.alpha(0.5f), line.alpha(0), 22, 154);
        d.line(curve, line, 1.5f);
        for (int i = 0; i < 100; ++i)
            d.text(labels[static_cast<std::size_t>(i)], line, panel::Align::centre,
                   8 + 2.39f * static_cast<float>(i), 150, 7);
        benchmark::DoNotOptimize(d.words().data());
    }
}
BENCHMARK(BM_ScreenFrame);

class Tone : public Module {
public:
    explicit Tone(float) {}
    static Spec spec() {
        return Spec("native/Tone")
            .input("In")
            .output("L")
            .output("R")
            .param(Param("Gain", 0, 1, 1));
    }
    void tick(std::span<const float> in, std::span<float> out) {
        // Read once, so both outputs get the same gain even if set_param stores another in
        // between.
        const float g = gain_.load(std::memory_order_relaxed);
        out[0] = in[0] * g;
        out[1] = -in[0] * g;
    }
    void set_param(std::uint32_t, float v) { gain_.store(v, std::memory_order_relaxed); }
    void reset() {}

private:
    std::atomic<float> gain_{1};
};

void BM_TickThroughEntryPoint(benchmark::State& state) {
    kelvane_built_in_table table;
    abi::Entries<Tone>::fill(table);
    void* instance = table.new_instance(48000);
    std::array<float, 1> in{0.5f};
    std::array<float, 2> out{};
    for (auto _ : state) {
        table.tick(instance, in.data(), out.data());
        benchmark::DoNotOptimize(out);
        // Each tick's input is the last one's negated output, so no call can be dropped or reused;
        // at gain 1 the value flips between 0.5 and -0.5 without fading.
        in[0] = out[1];
    }
    table.free_instance(instance);
}
BENCHMARK(BM_TickThroughEntryPoint);

void BM_TickDirect(benchmark::State& state) {
    // Same rate, input and feedback as the run through the table, so the two times differ by the
    // cost of the entry point.
    Tone tone(48000);
    std::array<float, 1> in{0.5f};
    std::array<float, 2> out{};
    for (auto _ : state) {
        tone.tick(in, out);
        benchmark::DoNotOptimize(out);
        in[0] = out[1];
    }
}
BENCHMARK(BM_TickDirect);

} // namespace
