#pragma once

// A graph of Probe modules put together by hand, for engine tests that need no
// patch.

#include "rovivev/graph/graph.hpp"

#include "support/fixtures.hpp"

#include <vector>

namespace rovivev::testkit {

struct TestGraph {
    graph::Graph g;
    std::vector<Probe*> probes;

    explicit TestGraph(float rate = 48000.0f) : g(rate) {}

    std::size_t add(const spec::Spec& s, ProbeOptions options = {}) {
        auto box = module::make<Probe>(s, std::move(options));
        probes.push_back(static_cast<Probe*>(box.get()));
        return g.add(std::move(box), s);
    }
    void cable(std::size_t from, std::size_t from_port, std::size_t to, std::size_t input,
               float amount = 1.0f) {
        g.port_links.push_back({from, from_port, to, input, amount});
    }
    void knob_cable(std::size_t from, std::size_t from_port, std::size_t to, std::size_t knob,
                    float amount = 1.0f) {
        g.knob_links.push_back({from, from_port, to, knob, amount});
    }
    // Evaluates `frames` samples into `out` (20 channels of at least that length).
    float run(std::size_t frames, graph::ChannelBuffers& out) {
        return g.process_from(nullptr, 0, frames, out);
    }
    float run(std::size_t frames = 1) {
        graph::ChannelBuffers out(frames);
        return run(frames, out);
    }
    std::vector<std::size_t> order() const {
        std::vector<std::size_t> o;
        for (const graph::Step& s : g.steps)
            o.push_back(s.module);
        return o;
    }
};

} // namespace rovivev::testkit
