// Faust script modules: one tick through the interpreter beside the
// compiled-in MoogLP, and a rescan of an unchanged folder of scripts.

#include "faust_host/libfaust.hpp"
#include "faust_host/scanner.hpp"
#include "faust_host/script.hpp"

#include "rovivev/modules/create.hpp"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <random>

namespace {

namespace fs = std::filesystem;

const std::shared_ptr<faust_host::libfaust::Faust>& faust() {
    static auto f = [] {
        auto loaded = faust_host::libfaust::Faust::load();
        return loaded ? loaded.value() : nullptr;
    }();
    return f;
}

void tick_script(benchmark::State& state, const std::string& source) {
    if (!faust()) {
        state.SkipWithError("libfaust isn't installed");
        return;
    }
    auto program = faust()->compile("Bench", source, "/nonexistent");
    if (!program) {
        state.SkipWithError(program.error().c_str());
        return;
    }
    auto script = faust_host::script::Script::make(faust(), std::move(*program), "Bench");
    rovivev::Context ctx(48000.0f);
    auto module = (*script)->create(ctx);
    std::array<float, 1> in{0.25f}, out{};
    for (auto _ : state) {
        module->tick(in, out, ctx);
        benchmark::DoNotOptimize(out);
    }
}

void ScriptGainTick(benchmark::State& state) {
    tick_script(state, "process = *(hslider(\"Gain\", 1, 0, 4, 0.01));");
}
BENCHMARK(ScriptGainTick);

void ScriptMoogTick(benchmark::State& state) {
    tick_script(state, "import(\"stdfaust.lib\");\nprocess = ve.moog_vcf(hslider(\"Res\", 0.5, 0, "
                       "1, 0.001), hslider(\"Freq\", 1000, 20, 20000, 1));");
}
BENCHMARK(ScriptMoogTick);

void BuiltInMoogTick(benchmark::State& state) {
    rovivev::Context ctx(48000.0f);
    auto module = rovivev::modules::create("faust/MoogLP", ctx);
    std::array<float, 1> in{0.25f}, out{};
    for (auto _ : state) {
        module->tick(in, out, ctx);
        benchmark::DoNotOptimize(out);
    }
}
BENCHMARK(BuiltInMoogTick);

void RescanUnchanged(benchmark::State& state) {
    const fs::path folder =
        fs::temp_directory_path() / ("faust_bench_" + std::to_string(std::random_device{}()));
    fs::create_directories(folder);
    for (int i = 0; i < 50; ++i)
        std::ofstream(folder / ("s" + std::to_string(i) + ".dsp")) << "process = *(" << i << ");\n";
    faust_host::refresh(folder);
    for (auto _ : state)
        benchmark::DoNotOptimize(faust_host::refresh(folder));
    faust_host::refresh(folder / "gone");
    fs::remove_all(folder);
}
BENCHMARK(RescanUnchanged);

} // namespace
