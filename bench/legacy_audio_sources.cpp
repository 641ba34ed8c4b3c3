// Time per tick of the legacy oscillators, noise and percussion sources,
// shapers and cutoff filters, and of a small legacy voice played 32 times.

#include "rovivev/context.hpp"
#include "rovivev/manifest.hpp"
#include "rovivev/module.hpp"
#include "rovivev/modules/create.hpp"
#include "rovivev/spec/spec.hpp"

#include <benchmark/benchmark.h>

#include <array>
#include <cmath>
#include <string>
#include <string_view>
#include <vector>

namespace {

using rovivev::Context;

constexpr std::string_view kinds[] = {
    "OscA",       "OscB",      "OscC",      "OscD",     "OscPM", "OscDual",  "OscMaster",
    "OscShpA",    "OscShpB",   "Operator",  "DXRouter", "Noise", "OscNoise", "MetNoise",
    "OscPerc",    "DrumSynth", "OscString", "Clip",     "Rect",  "shpExp",   "saturate",
    "WaveWrap",   "Overdrive", "shpStatic", "FltLP",    "FltHP", "FltMulti", "FltNord",
    "FltClassic", "FltStatic", "WahWah",
};

constexpr std::size_t frames = 1024;

// A module with its spec's default knobs and modes, as a graph builds it.
struct Made {
    // Null together with spec when the kind could not be made.
    rovivev::module::Box m;
    const rovivev::spec::Spec* spec = nullptr;
};

// Returns an empty Made if either the factory or the manifest lacks the kind, so callers need to
// test only m: a module that is there has its spec too.
Made make(std::string_view kind, const Context& ctx) {
    Made made{rovivev::modules::create(kind, ctx), rovivev::manifest::spec(kind)};
    if (!made.m || !made.spec)
        return {};
    // Defaults are stored in knob units, while set_param takes the real value, hence to_real.
    for (std::size_t k = 0; k < made.spec->params.size(); ++k)
        made.m->set_param(k, made.spec->params[k].to_real(made.spec->params[k].default_));
    for (std::size_t i = 0; i < made.spec->modes.size(); ++i)
        made.m->set_mode(i, made.spec->modes[i].limit(made.spec->modes[i].default_));
    return made;
}

// Input frames: the ports' unplugged values when idle, else slow sines of
// different rates on every input (triggers and syncs among them fire).
std::vector<float> input_frames(const rovivev::spec::Spec& spec, bool driven) {
    // At least one slot per frame, so a kind without inputs still gets a valid span. That spare
    // slot carries the sine even when idle, as it has no port to take a normal value from.
    const std::size_t n = spec.inputs.size() ? spec.inputs.size() : 1;
    std::vector<float> v(frames * n);
    // Frames are interleaved: input i of frame f is at f * n + i. Input i turns 0.013 * (i + 1)
    // radians per frame, so input 0 repeats about every 483 frames and input 1 every 242.
    for (std::size_t f = 0; f < frames; ++f)
        for (std::size_t i = 0; i < n; ++i)
            v[f * n + i] = i < spec.inputs.size() && !driven
                               ? spec.inputs[i].normal
                               : 0.2f * std::sin(0.013f * float(f * (i + 1)));
    return v;
}

void tick_kind(benchmark::State& state, std::string_view kind, float rate, bool driven) {
    Context ctx(rate);
    Made made = make(kind, ctx);
    if (!made.m) {
        state.SkipWithError("kind not made");
        return;
    }
    // Must be worked out as in input_frames, or the spans taken below would straddle two frames.
    const std::size_t n_in = made.spec->inputs.size() ? made.spec->inputs.size() : 1;
    std::vector<float> in = input_frames(*made.spec, driven);
    std::vector<float> out(made.spec->outputs.size() ? made.spec->outputs.size() : 1);
    ctx.gate = 1.0f;
    std::size_t f = 0;
    // The signal is computed beforehand and replayed, so the loop times the tick and an index
    // step, not the sines. After frame 1023 it jumps back to frame 0.
    for (auto _ : state) {
        made.m->tick(std::span<const float>(in.data() + f * n_in, n_in), out, ctx);
        benchmark::DoNotOptimize(out.data());
        f = (f + 1) % frames;
    }
    state.SetItemsProcessed(state.iterations());
}

// 2 x OscB into FltNord, an envelope (when the factory makes one) and DelayA.
struct Voice {
    // env may be empty; the other four must be made before the voice can run.
    Made osc1, osc2, filter, env, delay;
};

void voices(benchmark::State& state) {
    const float rate = static_cast<float>(state.range(0));
    Context ctx(rate);
    ctx.gate = 1.0f;
    std::vector<Voice> vs;
    for (int v = 0; v < 32; ++v)
        vs.push_back({make("OscB", ctx), make("OscB", ctx), make("FltNord", ctx),
                      make("EnvADSR", ctx), make("DelayA", ctx)});
    // env is left out of this test because the loop below handles a voice without one.
    for (Voice& v : vs)
        if (!v.osc1.m || !v.osc2.m || !v.filter.m || !v.delay.m) {
            state.SkipWithError("a voice module is not made");
            return;
        }
    std::array<float, 5> osc_in{};
    std::array<float, 5> filter_in{};
    std::array<float, 8> env_in{};
    // Every module writes its output here, so a result has to be copied out before the next tick
    // overwrites it. With env_in it also sets the limit for the envelope: at most eight inputs and
    // eight outputs.
    std::array<float, 8> scratch{};
    std::array<float, 1> delay_in{};
    float sum = 0.0f;
    for (auto _ : state) {
        for (std::size_t i = 0; i < vs.size(); ++i) {
            Voice& v = vs[i];
            // Both oscillators of a voice share this input, and each voice has its own value, from
            // 0 for the first to 31 / 256 = 0.121 for the last.
            osc_in[0] = float(i) / 256.0f;
            v.osc1.m->tick(osc_in, std::span<float>(scratch.data(), 1), ctx);
            float a = scratch[0];
            v.osc2.m->tick(osc_in, std::span<float>(scratch.data(), 1), ctx);
            filter_in[0] = a + scratch[0];
            v.filter.m->tick(filter_in, std::span<float>(scratch.data(), 1), ctx);
            // Without an envelope the filter's output goes to the delay at full level.
            float level = 1.0f;
            float y = scratch[0];
            if (v.env.m) {
                std::size_t n = v.env.spec->inputs.size();
                std::size_t m = v.env.spec->outputs.size();
                v.env.m->tick(std::span<const float>(env_in.data(), n ? n : 1),
                              std::span<float>(scratch.data(), m ? m : 1), ctx);
                level = scratch[0];
            }
            delay_in[0] = y * level;
            v.delay.m->tick(delay_in, std::span<float>(scratch.data(), 1), ctx);
            sum += scratch[0];
        }
        benchmark::DoNotOptimize(sum);
    }
    // One item is one sample of all 32 voices together, not of a single voice.
    state.SetItemsProcessed(state.iterations());
    state.SetLabel(vs.front().env.m ? "with envelope" : "no envelope kind available");
}

// Registration happens while this constant is initialised, before main runs the benchmarks: 31
// kinds at two rates, idle and driven, give 124 entries besides the voices.
const bool registered = [] {
    for (std::string_view kind : kinds)
        for (int rate : {48000, 96000})
            for (bool driven : {false, true}) {
                std::string name = "tick/" + std::string(kind) + "/" + std::to_string(rate) +
                                   (driven ? "/driven" : "/idle");
                benchmark::RegisterBenchmark(name.c_str(), tick_kind, kind, float(rate), driven);
            }
    benchmark::RegisterBenchmark("voice_x32", voices)->Arg(48000)->Arg(96000);
    return true;
}();

} // namespace
