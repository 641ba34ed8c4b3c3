// The built-in modules without a screen: nanoseconds per sample at 48 kHz with
// default knobs and stereo noise, through the C tick entry point; and Drive's
// makeup table, which the first look-up builds.

#include <built_in/doppler.hpp>
#include <built_in/drive.hpp>
#include <built_in/freqshift.hpp>
#include <built_in/function.hpp>
#include <built_in/pingpong.hpp>
#include <built_in/pitchdelay.hpp>
#include <built_in/reversedelay.hpp>
#include <built_in/reversereverb.hpp>
#include <built_in/rotary.hpp>
#include <built_in/tape.hpp>
#include <built_in/throughzero.hpp>

#include <benchmark/benchmark.h>

#include <random>
#include <vector>

namespace {

// Times each module type through one template: it makes an instance at 48 kHz, reports every input
// as connected, then runs one tick per iteration, so the time of an iteration is the time of a
// sample. The noise is drawn before the loop and only looked up inside it, which keeps the random
// generator out of the result. The instance is an untyped pointer that belongs to the function and
// goes back to destroy after the loop.
template <class M> void BM_Tick(benchmark::State& state) {
    using Entries = kelvane_module::abi::Entries<M>;
    const auto spec = M::spec();
    void* instance = Entries::create(48000);
    std::vector<std::uint8_t> flags(spec.inputs.size(), 1);
    Entries::connected(instance, flags.data(), static_cast<std::uint32_t>(flags.size()));
    std::minstd_rand random(1);
    std::uniform_real_distribution<float> volts(-5.0f, 5.0f);
    // 4096 stereo pairs make 8192 values, a power of two, so the mask 8191 wraps the index: n =
    // 8192 reads slot 0 again.
    std::vector<float> noise(4096 * 2);
    for (float& v : noise)
        v = volts(random);
    // Inputs past the second stay at 0 volts although their flags say connected.
    std::vector<float> in(spec.inputs.size(), 0.0f), out(spec.outputs.size());
    std::size_t n = 0;
    for (auto _ : state) {
        in[0] = noise[n & 8191];
        if (in.size() > 1)
            in[1] = noise[(n + 1) & 8191];
        // A step of two keeps the first input on even slots and the second on odd ones, so the
        // channels share no sample.
        n += 2;
        Entries::tick(instance, in.data(), out.data());
        benchmark::DoNotOptimize(out.data());
    }
    Entries::destroy(instance);
}

BENCHMARK(BM_Tick<function::Function>)->Name("Function");
BENCHMARK(BM_Tick<throughzero::ThroughZero>)->Name("ThroughZero");
BENCHMARK(BM_Tick<freqshift::FreqShift>)->Name("FreqShift");
BENCHMARK(BM_Tick<drive::Drive>)->Name("Drive");
BENCHMARK(BM_Tick<rotary::Rotary>)->Name("Rotary");
BENCHMARK(BM_Tick<tape::Tape>)->Name("Tape");
BENCHMARK(BM_Tick<doppler::Doppler>)->Name("Doppler");
BENCHMARK(BM_Tick<reversedelay::ReverseDelay>)->Name("ReverseDelay");
BENCHMARK(BM_Tick<reversereverb::ReverseReverb>)->Name("ReverseReverb");
BENCHMARK(BM_Tick<pitchdelay::PitchDelay>)->Name("PitchDelay");
BENCHMARK(BM_Tick<pingpong::PingPong>)->Name("PingPong");

void BM_DriveMakeupTable(benchmark::State& state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(drive::build_makeup_table());
}
BENCHMARK(BM_DriveMakeupTable)->Unit(benchmark::kMillisecond);

} // namespace
