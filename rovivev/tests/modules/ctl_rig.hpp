#pragma once

// A small rig for the legacy control modules: makes a kind through the
// factory, applies knob values as the graph would (the spec's defaults first,
// then the given ones, all through ParamSpec::to_real), and ticks it with a
// context whose sample counter advances.

#include "rovivev/context.hpp"
#include "rovivev/manifest.hpp"
#include "rovivev/module.hpp"
#include "rovivev/modules/create.hpp"
#include "rovivev/spec/spec.hpp"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string_view>
#include <utility>
#include <vector>

namespace ctl_test {

struct Rig {
    rovivev::module::Box m;
    const rovivev::spec::Spec* spec = nullptr;
    rovivev::Context ctx{48000.0f};
    std::vector<float> in;
    std::vector<float> out;

    explicit Rig(std::string_view kind, float rate = 48000.0f) : ctx(rate) {
        m = rovivev::modules::create(kind, ctx);
        spec = rovivev::manifest::built_in(kind);
        EXPECT_TRUE(m && spec) << kind;
        if (!m || !spec)
            return;
        for (std::size_t i = 0; i < spec->params.size(); ++i)
            m->set_param(i, spec->params[i].to_real(spec->params[i].default_));
        for (std::size_t i = 0; i < spec->modes.size(); ++i)
            m->set_mode(i, spec->modes[i].default_);
        in.resize(std::max<std::size_t>(m->n_in(), 1));
        out.resize(std::max<std::size_t>(m->n_out(), 1));
        for (std::size_t i = 0; i < spec->inputs.size(); ++i)
            in[i] = spec->inputs[i].normal;
    }

    // Sets a knob from its stored value, as the patch holds it.
    Rig& knob(std::size_t i, float stored) {
        m->set_param(i, spec->params[i].to_real(stored));
        return *this;
    }
    Rig& knobs(std::initializer_list<std::pair<std::size_t, float>> list) {
        for (auto [i, v] : list)
            knob(i, v);
        return *this;
    }
    // One sample; returns output 0.
    float tick() {
        m->tick(in, out, ctx);
        ++ctx.sample_count;
        return out[0];
    }
    // Output `port` over n samples.
    std::vector<float> run(std::size_t n, std::size_t port = 0) {
        std::vector<float> v(n);
        for (auto& x : v) {
            tick();
            x = out[port];
        }
        return v;
    }
};

} // namespace ctl_test
