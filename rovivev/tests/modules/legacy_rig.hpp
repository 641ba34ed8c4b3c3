#pragma once

// A small stand-in for the engine when testing one legacy module: makes the
// kind, hands it the spec's knob and mode values the way a graph build does,
// and ticks it with a context of its own.

#include "rovivev/context.hpp"
#include "rovivev/manifest.hpp"
#include "rovivev/module.hpp"
#include "rovivev/modules/create.hpp"
#include "rovivev/spec/spec.hpp"

#include <gtest/gtest.h>

#include <cstddef>
#include <string_view>
#include <vector>

namespace legacy_test {

struct Report {
    std::size_t knob;
    std::size_t input;
    float offset;
};

struct Rig {
    const rovivev::spec::Spec& spec;
    rovivev::Context ctx;
    rovivev::module::Box m;
    std::vector<float> in;
    std::vector<float> out;

    explicit Rig(std::string_view kind, float rate = 48000.0f)
        : spec(*rovivev::manifest::spec(kind)), ctx(rate), m(rovivev::modules::create(kind, ctx)),
          in(spec.inputs.size()), out(spec.outputs.size() ? spec.outputs.size() : 1) {
        for (std::size_t i = 0; i < spec.inputs.size(); ++i)
            in[i] = spec.inputs[i].normal;
        for (std::size_t i = 0; i < spec.params.size(); ++i)
            knob(i, spec.params[i].default_);
        for (std::size_t i = 0; i < spec.modes.size(); ++i)
            mode(i, spec.modes[i].default_);
    }

    // A knob's stored value, converted as the engine converts it.
    void knob(std::size_t i, float stored) { m->set_param(i, spec.params[i].to_real(stored)); }
    void mode(std::size_t i, std::uint8_t v) { m->set_mode(i, spec.modes[i].limit(v)); }

    float tick() {
        m->tick(in, out, ctx);
        return out[0];
    }
    std::vector<float> run(std::size_t n) {
        std::vector<float> v(n);
        for (float& x : v)
            x = tick();
        return v;
    }
    std::vector<Report> reports() {
        std::vector<Report> r;
        auto keep = [&](std::size_t k, std::size_t i, float o) { r.push_back({k, i, o}); };
        m->knob_moves(in, ctx, keep);
        return r;
    }
};

} // namespace legacy_test
