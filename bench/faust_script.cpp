// Faust script modules: one tick through the interpreter beside the
// compiled-in MoogLP, one guarded call of nothing (both inside the engine's
// block scope, as the engine makes them, and by themselves), a zitaRev-sized script on
// every one of 8 held voices (seconds of audio per second as the counter
// "realtime"), a rescan of an
// unchanged folder of scripts (which starts no compile), and the checks of a
// script's imports before it is compiled beside the whole first compile of
// that script and of the smallest one, each in the compile program's process
// of its own (its processor time as the counter "compile_cpu_ms").

#include "synth_bench.hpp"

#include "faust_host/guard.hpp"
#include "faust_host/libfaust.hpp"
#include "faust_host/scanner.hpp"
#include "faust_host/script.hpp"
#include "faust_host/source_checks.hpp"

#include "rovivev/block_scope.hpp"
#include "rovivev/manifest.hpp"
#include "rovivev/modules/create.hpp"
#include "rovivev/synth.hpp"

#include <benchmark/benchmark.h>

#include <signal.h>
#include <sys/resource.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <sstream>

namespace {

namespace fs = std::filesystem;
using synth_bench::cable;
using synth_bench::module;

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
        state.SkipWithError(program.error().text.c_str());
        return;
    }
    auto script = faust_host::script::Script::make(faust(), std::move(*program), "Bench");
    rovivev::Context ctx(48000.0f);
    auto module = (*script)->create(ctx);
    std::array<float, 1> in{0.25f}, out{};
    std::optional<rovivev::BlockScope> block;
    if (state.range(0) != 0)
        block.emplace();
    for (auto _ : state) {
        module->tick(in, out, ctx);
        benchmark::DoNotOptimize(out);
    }
}

// Argument 1: inside the engine's block scope, as the engine ticks it; 0: by
// itself, where the guard looks at the handler and the mask for each call.
void ScriptGainTick(benchmark::State& state) {
    tick_script(state, "process = *(hslider(\"Gain\", 1, 0, 4, 0.01));");
}
BENCHMARK(ScriptGainTick)->Arg(1)->Arg(0);

void ScriptMoogTick(benchmark::State& state) {
    tick_script(state, "import(\"stdfaust.lib\");\nprocess = ve.moog_vcf(hslider(\"Res\", 0.5, 0, "
                       "1, 0.001), hslider(\"Freq\", 1000, 20, 20000, 1));");
}
BENCHMARK(ScriptMoogTick)->Arg(1)->Arg(0);

// One guarded call of nothing: what the guard adds to each call of a
// script's code. Inside the engine's block scope (first argument 1) it makes
// no system call; by itself (0) it looks at the installed handler and at the
// thread's signal mask. The second argument 1 blocks every signal on the
// thread, where SIGFPE is unblocked for the scope or the call and blocked
// again after it.
void GuardedCall(benchmark::State& state) {
    sigset_t before;
    pthread_sigmask(SIG_BLOCK, nullptr, &before);
    if (state.range(1) != 0) {
        sigset_t every;
        sigfillset(&every);
        pthread_sigmask(SIG_BLOCK, &every, nullptr);
    }
    faust_host::guard::Seat seat;
    {
        std::optional<rovivev::BlockScope> block;
        if (state.range(0) != 0)
            block.emplace();
        int n = 0;
        for (auto _ : state)
            seat.run([&] { benchmark::DoNotOptimize(++n); });
    }
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
}
BENCHMARK(GuardedCall)->ArgsProduct({{1, 0}, {0, 1}});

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

// The reverb example that ships with Faust: a stereo feedback delay network
// with its equalisers, about as heavy as scripts get.
std::string zita_source() {
    for (const char* path : {"/usr/share/faust/examples/reverb/zitaRev.dsp",
                             "/usr/share/doc/faust-common/examples/reverb/zitaRev.dsp"}) {
        std::ifstream file(path);
        if (!file)
            continue;
        std::stringstream text;
        text << file.rdbuf();
        return text.str();
    }
    return {};
}

// Keyboard -> oscillator -> the script on both inputs -> output, 8 voices held.
void ScriptPerVoice8(benchmark::State& state) {
    const std::string source = zita_source();
    if (!faust() || source.empty()) {
        state.SkipWithError("libfaust or its zitaRev example isn't installed");
        return;
    }
    auto program = faust()->compile("BenchZita", source, "/nonexistent");
    if (!program) {
        state.SkipWithError(program.error().text.c_str());
        return;
    }
    auto script = faust_host::script::Script::make(faust(), std::move(*program), "BenchZita");
    if (!script) {
        state.SkipWithError(script.error().c_str());
        return;
    }
    const std::string kind((*script)->spec().kind);
    rovivev::external::add(*script);
    constexpr float rate = 48000.0f;
    constexpr std::size_t block = 512;
    rovivev::patch::Patch p;
    p.modules = {module(1, "custom/Keyboard"), module(2, "custom/OscA"), module(3, kind),
                 module(4, "custom/Out2")};
    p.cables = {cable(1, 0, 2, 0), cable(2, 0, 3, 0), cable(2, 0, 3, 1), cable(3, 0, 4, 0),
                cable(3, 1, 4, 1)};
    p.voice_mode = rovivev::patch::VoiceMode::poly;
    p.voices = 8;
    auto built = rovivev::Synth::build(std::move(p), 8, block, rate);
    if (!built) {
        state.SkipWithError(built.error().c_str());
        rovivev::external::remove(kind);
        return;
    }
    rovivev::Synth s = std::move(built.value());
    for (std::uint8_t v = 0; v < 8; ++v)
        s.start(static_cast<std::uint8_t>(48 + 3 * v), std::nullopt, 0, 0.8f);
    synth_bench::render(state, s, block, rate, nullptr, 1.0);
    rovivev::external::remove(kind);
}
BENCHMARK(ScriptPerVoice8)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(3);

void RescanUnchanged(benchmark::State& state) {
    const fs::path folder =
        fs::temp_directory_path() / ("faust_bench_" + std::to_string(std::random_device{}()));
    fs::create_directories(folder);
    for (int i = 0; i < 50; ++i)
        std::ofstream(folder / ("s" + std::to_string(i) + ".dsp")) << "process = *(" << i << ");\n";
    faust_host::refresh(folder);
    faust_host::wait_for_compiles();
    for (auto _ : state) {
        benchmark::DoNotOptimize(faust_host::refresh(folder));
        if (faust_host::host().compiling()) {
            state.SkipWithError("a rescan of unchanged scripts started a compile");
            break;
        }
    }
    faust_host::refresh(folder / "gone");
    fs::remove_all(folder);
}
BENCHMARK(RescanUnchanged);

const std::string filtered = "import(\"stdfaust.lib\");\nprocess = fi.lowpass(2, "
                             "hslider(\"Cutoff\", 1000, 20, 20000, 1));\n";

// Follows every library the script reaches, as each compile does first.
void ImportChecks(benchmark::State& state) {
    if (!faust()) {
        state.SkipWithError("libfaust isn't installed");
        return;
    }
    const auto search = faust_host::Search::for_compile("/nonexistent", faust()->include());
    std::size_t files = 0;
    for (auto _ : state) {
        auto reached = faust_host::check_imports(filtered, search);
        files = reached ? reached->size() : 0;
        benchmark::DoNotOptimize(reached);
    }
    state.counters["files"] = static_cast<double>(files);
}
BENCHMARK(ImportChecks)->Unit(benchmark::kMillisecond);

// Processor time of the compile processes that ended, in milliseconds.
double children_cpu_ms() {
    rusage usage{};
    ::getrusage(RUSAGE_CHILDREN, &usage);
    const auto ms = [](const timeval& t) { return t.tv_sec * 1e3 + t.tv_usec / 1e3; };
    return ms(usage.ru_utime) + ms(usage.ru_stime);
}

// The whole first compile of a script: the compile program started, the
// checks and the compiler run there, the factory read back and made a kind.
void first_compile(benchmark::State& state, const std::string& source) {
    if (!faust()) {
        state.SkipWithError("libfaust isn't installed");
        return;
    }
    const double before = children_cpu_ms();
    for (auto _ : state) {
        auto program = faust()->compile("Bench", source, "/nonexistent");
        if (!program) {
            state.SkipWithError(program.error().text.c_str());
            return;
        }
        auto script = faust_host::script::Script::make(faust(), std::move(*program), "Bench");
        benchmark::DoNotOptimize(script);
    }
    state.counters["compile_cpu_ms"] =
        benchmark::Counter(children_cpu_ms() - before, benchmark::Counter::kAvgIterations);
}

void CompileFiltered(benchmark::State& state) {
    first_compile(state, filtered);
}
BENCHMARK(CompileFiltered)->Unit(benchmark::kMillisecond)->UseRealTime();

void CompileSmallest(benchmark::State& state) {
    first_compile(state, "process = _;");
}
BENCHMARK(CompileSmallest)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
