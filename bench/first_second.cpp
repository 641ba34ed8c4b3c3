// The plug-in's first second in a host: loads the built VST3 bundle through
// JUCE's VST3 hosting, plays blocks of 512 frames at 48 kHz at the pace of a
// real audio device, no notes, and reports the worst block time of the first
// second after activation and of a later, steady second, each as a fraction of
// the block period; the same worst blocks against the median block of the
// steady second; and the activation's own time in the block period's unit.
// Then the host prepares the plug-in again (as before an export or after a
// change of block size) and the same is measured for the second that follows.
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
    double steady_median = 0.0;
    double reactivation = 0.0; // prepareToPlay again, the engine built for the new settings
    double again_first = 0.0;
};

double median(std::vector<double> v) {
    if (v.empty())
        return 0.0;
    auto mid = v.begin() + static_cast<std::ptrdiff_t>(v.size() / 2);
    std::nth_element(v.begin(), mid, v.end());
    return *mid;
}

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
    std::vector<double> took_each;
    auto second = [&] {
        double worst = 0.0;
        took_each.clear();
        for (int i = 0; i < blocks_per_second; ++i) {
            std::this_thread::sleep_until(due);
            due += period;
            midi.clear();
            buffer.clear();
            auto start = clock_type::now();
            p->processBlock(buffer, midi);
            std::chrono::duration<double> took = clock_type::now() - start;
            took_each.push_back(took.count() / period_s);
            worst = std::max(worst, took_each.back());
        }
        return worst;
    };
    w.first = second();
    second();
    w.steady = second();
    w.steady_median = median(took_each);
    p->releaseResources();
    auto again = clock_type::now();
    p->prepareToPlay(rate, frames);
    w.reactivation = std::chrono::duration<double>(clock_type::now() - again).count() / period_s;
    due = clock_type::now();
    w.again_first = second();
    p->releaseResources();
    return w;
}

void BM_FirstSecond(benchmark::State& state, std::string bundle) {
    juce::ScopedJuceInitialiser_GUI juce_init;
    std::vector<double> first;
    std::vector<double> steady;
    std::vector<double> activation;
    std::vector<double> steady_median;
    std::vector<double> reactivation;
    std::vector<double> again_first;
    for (auto _ : state) {
        Worst w = one_start(juce::String(bundle));
        if (!w.loaded) {
            state.SkipWithError("the bundle didn't load");
            return;
        }
        activation.push_back(w.activation);
        first.push_back(w.first);
        steady.push_back(w.steady);
        steady_median.push_back(w.steady_median);
        reactivation.push_back(w.reactivation);
        again_first.push_back(w.again_first);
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
    // The worst block of each second against a typical steady block.
    double typical = mean(steady_median);
    state.counters["first_over_median"] = typical > 0.0 ? mean(first) / typical : 0.0;
    state.counters["steady_over_median"] = typical > 0.0 ? mean(steady) / typical : 0.0;
    state.counters["reactivation"] = mean(reactivation);
    state.counters["again_first_worst"] = mean(again_first);
    state.counters["again_first_over_median"] = typical > 0.0 ? mean(again_first) / typical : 0.0;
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
