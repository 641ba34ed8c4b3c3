#pragma once

// Helpers of the benchmarks that play whole patches: patch parts, and the
// render loop that reports the counter "realtime" (seconds of audio per second
// of wall time; above 1 is faster than real time).

#include "rovivev/synth.hpp"
#include "rovivev/workers.hpp"

#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace synth_bench {

inline rovivev::patch::ModuleInst module(std::uint32_t id, std::string kind,
                                         std::vector<float> params = {}) {
    rovivev::patch::ModuleInst m;
    m.id = id;
    m.kind = std::move(kind);
    m.params = std::move(params);
    return m;
}

inline rovivev::patch::CableSpec cable(std::uint32_t from, std::uint64_t from_port,
                                       std::uint32_t to, std::uint64_t to_port) {
    rovivev::patch::CableSpec c;
    c.from = from;
    c.from_port = from_port;
    c.to = to;
    c.to_port = to_port;
    return c;
}

// Renders `seconds` of audio per iteration in blocks of `block` frames.
inline void render(benchmark::State& state, rovivev::Synth& s, std::size_t block, float rate,
                   rovivev::Workers* workers, double seconds) {
    std::array<std::vector<float>, 2> out{std::vector<float>(block), std::vector<float>(block)};
    std::array<std::span<float>, 2> outs{out[0], out[1]};
    const std::size_t blocks = static_cast<std::size_t>(seconds * rate) / block;
    for (auto _ : state) {
        for (std::size_t b = 0; b < blocks; ++b) {
            s.process_on({}, outs, false, workers);
            benchmark::DoNotOptimize(out[0].data());
        }
        benchmark::ClobberMemory();
    }
    const double audio = static_cast<double>(blocks * block) / rate;
    state.counters["realtime"] =
        benchmark::Counter(audio, benchmark::Counter::kIsIterationInvariantRate);
}

} // namespace synth_bench
