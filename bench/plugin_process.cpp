// The plug-in's own cost per block around an engine that does nothing, and
// the voice pool's cost of handing out a job.
#include "kelplugin/kelvane.hpp"
#include "kelplugin/modules.hpp"
#include "kelplugin/pool.hpp"

#include <benchmark/benchmark.h>

#include <algorithm>

namespace {

using namespace kelplugin;

// Times Kelvane::process with the sound engine reduced to a constant fill, so that what remains is
// the plug-in's own work, and times the voice pool apart from it. Rig registers TrivialKit, then
// builds the plug-in and resets it, which makes a Trivial engine through the kit. BM_Process
// repeats plain blocks, BM_AdoptAndFade hands over a fresh engine before each timed block, and
// BM_PoolRun uses only the pool.
struct Trivial final : Engine {
    explicit Trivial(float rate) : rate_(rate) {}
    void process_on(std::span<const std::span<const float>>, std::span<const std::span<float>> out,
                    bool, workers::Pool*) override {
        for (auto s : out)
            std::fill(s.begin(), s.end(), 0.1f);
    }
    void carry_from(Engine&, bool) override {}
    void follow_states(std::vector<std::uint32_t>) override {}
    void note_on_id(std::uint32_t, std::uint8_t, float) override {}
    void note_off_id(std::uint32_t, float) override {}
    void note_expression_id(std::uint32_t, std::uint8_t, float) override {}
    void note_expression(std::uint8_t, std::uint8_t, float) override {}
    void all_notes_off() override {}
    void set_param(std::uint32_t, std::uint64_t, float) override {}
    void set_amount(std::uint32_t, std::uint64_t, std::uint32_t, std::uint64_t, float) override {}
    void set_input_amount(std::uint32_t, std::uint64_t, std::uint32_t, std::uint64_t,
                          float) override {}
    std::pair<std::uint8_t, std::size_t> patch_voice_mode() const override { return {1, 1}; }
    void set_voice_mode(std::uint8_t, std::size_t) override {}
    void set_master_clock(bool, bool, double, double) override {}
    void set_clocks_on_master(bool) override {}
    double clock_tempo() const override { return 120.0; }
    double clock_beats() const override { return 0.0; }
    bool clock_running() const override { return true; }
    std::size_t variation() const override { return 0; }
    void set_variation(std::size_t) override {}
    void set_morph(std::size_t, float) override {}
    std::span<const float> dials(std::size_t) const override { return {}; }
    void set_dials(std::size_t, std::span<const float>) override {}
    float rate() const override { return rate_; }
    std::span<const rovivev::module::Sent> sent() const override { return {}; }
    std::size_t take_moved(Moves&) override { return 0; }
    std::shared_ptr<const rovivev::Lights> lights() const override { return nullptr; }
    float rate_;
};

struct NoDecoder final : MidiDecoder {
    void set_mpe(bool) override {}
    void handle(Engine&, const MidiMessage&) override {}
};

struct TrivialKit final : EngineKit {
    // The patch and both sizes are ignored; only the rate is passed on, since the engine reports
    // it back through rate().
    Built build(rovivev::patch::Patch, std::size_t, std::size_t, float rate) const override {
        return {std::make_unique<Trivial>(rate), {}};
    }
    std::unique_ptr<MidiDecoder> midi_in() const override { return std::make_unique<NoDecoder>(); }
};

struct Rig {
    TrivialKit kit;
    KelParams params;
    std::unique_ptr<Kelvane> plugin;
    std::array<std::vector<float>, 8> out;
    // These point into the buffers of out, so out must not be resized once the constructor has set
    // them.
    std::array<float*, 8> ptrs{};
    Block block;

    Rig(std::size_t frames, bool oversample) {
        // The kit is registered by address and must be in place before reset() builds the engine.
        set_engine_kit(&kit);
        LOOKED = true;
        params.set_plain(8, oversample ? 1 : 0);
        params.set_plain(10, 0);
        plugin = std::make_unique<Kelvane>(params.shared());
        plugin->reset(params, 48000.0, static_cast<std::uint32_t>(frames));
        for (std::size_t c = 0; c < 8; ++c) {
            out[c].assign(frames, 0.0f);
            ptrs[c] = out[c].data();
        }
        block.outputs = ptrs;
        block.frames = frames;
        plugin->process(params, block); // adopts nothing: reset built the engine
    }
    ~Rig() {
        // The plug-in goes first, while the kit is still registered and alive; the other members
        // are destroyed only after this body.
        plugin.reset();
        set_engine_kit(nullptr);
    }
};

void BM_Process(benchmark::State& state) {
    // The standalone program's step at the start of each block runs too.
    STANDALONE = state.range(2) == 1;
    // Built after STANDALONE is set, because the constructor already processes one block.
    Rig rig(static_cast<std::size_t>(state.range(0)), state.range(1) == 2);
    for (auto _ : state) {
        rig.plugin->process(rig.params, rig.block);
        benchmark::DoNotOptimize(rig.out[0][0]);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
    // STANDALONE outlives this function, so it is put back for the benchmarks that run next.
    STANDALONE = false;
}
BENCHMARK(BM_Process)
    ->ArgsProduct({{32, 64, 512, 4096}, {1, 2}, {0, 1}})
    ->ArgNames({"frames", "factor", "standalone"});

// One block that adopts a new engine and starts the cross-fade.
void BM_AdoptAndFade(benchmark::State& state) {
    Rig rig(512, false);
    for (auto _ : state) {
        state.PauseTiming();
        // Frees engines retired by earlier passes while the clock is stopped, so their destruction
        // is not timed here.
        rig.params.shared()->free_retired();
        rig.params.shared()->hand_over(std::make_unique<Trivial>(48000.0f), false, 0);
        state.ResumeTiming();
        rig.plugin->process(rig.params, rig.block);
        state.PauseTiming();
        // Four blocks of 512 are 2048 frames, about 43 ms at 48 kHz, on top of the timed block.
        // Retired engines are freed before each.
        for (int i = 0; i < 4; ++i) { // let the fade end
            rig.params.shared()->free_retired();
            rig.plugin->process(rig.params, rig.block);
        }
        state.ResumeTiming();
    }
}
BENCHMARK(BM_AdoptAndFade);

void BM_PoolRun(benchmark::State& state) {
    workers::Pool pool(static_cast<std::size_t>(state.range(0)));
    std::array<float, 32> sums{};
    for (auto _ : state) {
        // Each job writes only its own slot, so the threads need no lock for sums. Job j adds i *
        // j for i = 0 to 63, which is 2016 * j: job 3 stores 6048.
        pool.run(32, [&](std::size_t j) {
            float s = 0;
            for (int i = 0; i < 64; ++i)
                s += static_cast<float>(i * j);
            sums[j] = s;
        });
        benchmark::DoNotOptimize(sums);
    }
}
// Wall time is used because the work is spread over threads, which the calling thread's CPU time
// would not show.
BENCHMARK(BM_PoolRun)->Arg(1)->Arg(3)->Arg(7)->ArgName("threads")->UseRealTime();

} // namespace
