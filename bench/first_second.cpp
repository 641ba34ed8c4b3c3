// The plug-in's first second in a host: loads the built VST3 bundle through
// JUCE's VST3 hosting, plays blocks of 512 frames at 48 kHz at the pace of a
// real audio device, no notes, and reports the worst block time of the first
// second after activation and of a later, steady second, each as a fraction of
// the block period; and the activation's own time in the same unit.
// KEL_BUNDLES (paths joined by ':') measures other builds of
// the bundle side by side in the same run.
#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_events/juce_events.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

namespace {

using clock_type = std::chrono::steady_clock;

constexpr double rate = 48000.0;
constexpr int frames = 512;
constexpr double period_s = frames / rate;
constexpr int blocks_per_second = static_cast<int>(rate / frames) + 1;

struct Worst {
    bool loaded = false;
    double activation = 0.0; // prepareToPlay, which a host may run under its audio lock
    double first = 0.0;
    double steady = 0.0;
};

// One instance from activation on: the first second, one second left alone,
// then the steady second.
Worst one_start(const juce::String& bundle) {
    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> types;
    format.findAllTypesForFile(types, bundle);
    if (types.isEmpty())
        return {};
    juce::String error;
    auto p = format.createInstanceFromDescription(*types[0], rate, frames, error);
    if (!p)
        return {};
    Worst w;
    w.loaded = true;
    auto activated = clock_type::now();
    p->prepareToPlay(rate, frames);
    w.activation = std::chrono::duration<double>(clock_type::now() - activated).count() / period_s;
    juce::AudioBuffer<float> buffer(p->getTotalNumOutputChannels(), frames);
    juce::MidiBuffer midi;
    const auto period =
        std::chrono::duration_cast<clock_type::duration>(std::chrono::duration<double>(period_s));
    auto due = clock_type::now();
    auto second = [&] {
        double worst = 0.0;
        for (int i = 0; i < blocks_per_second; ++i) {
            std::this_thread::sleep_until(due);
            due += period;
            midi.clear();
            buffer.clear();
            auto start = clock_type::now();
            p->processBlock(buffer, midi);
            std::chrono::duration<double> took = clock_type::now() - start;
            worst = std::max(worst, took.count() / period_s);
        }
        return worst;
    };
    w.first = second();
    second();
    w.steady = second();
    p->releaseResources();
    return w;
}

void BM_FirstSecond(benchmark::State& state, std::string bundle) {
    juce::ScopedJuceInitialiser_GUI juce_init;
    std::vector<double> first;
    std::vector<double> steady;
    std::vector<double> activation;
    for (auto _ : state) {
        Worst w = one_start(juce::String(bundle));
        if (!w.loaded) {
            state.SkipWithError("the bundle didn't load");
            return;
        }
        activation.push_back(w.activation);
        first.push_back(w.first);
        steady.push_back(w.steady);
    }
    auto mean = [](const std::vector<double>& v) {
        double s = 0.0;
        for (double x : v)
            s += x;
        return v.empty() ? 0.0 : s / static_cast<double>(v.size());
    };
    state.counters["activation"] = mean(activation);
    state.counters["first_worst"] = mean(first);
    state.counters["steady_worst"] = mean(steady);
    state.counters["first_over_steady"] = mean(steady) > 0.0 ? mean(first) / mean(steady) : 0.0;
}

std::vector<std::string> bundles() {
    std::vector<std::string> out;
    const char* env = std::getenv("KEL_BUNDLES");
    std::string list = env != nullptr && *env != '\0' ? env : KEL_BUNDLE;
    std::size_t start = 0;
    while (start <= list.size()) {
        std::size_t end = list.find(':', start);
        if (end == std::string::npos)
            end = list.size();
        if (end > start)
            out.push_back(list.substr(start, end - start));
        start = end + 1;
    }
    return out;
}

const bool registered = [] {
    for (const std::string& b : bundles())
        benchmark::RegisterBenchmark(("BM_FirstSecond/" + b).c_str(), BM_FirstSecond, b)
            ->Iterations(1)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
    return true;
}();

} // namespace
