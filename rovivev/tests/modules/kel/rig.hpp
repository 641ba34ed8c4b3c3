#pragma once

// A small stand-in for a graph around one kel module: makes it with the
// factory, applies every knob's default the way the graph builder does, and
// ticks it with a context the test controls.

#include "rovivev/context.hpp"
#include "rovivev/module.hpp"
#include "rovivev/modules/create.hpp"
#include "rovivev/spec/spec.hpp"
#include "rovivev/spec/table.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace kel_rig {

inline const rovivev::spec::Spec& spec_of(std::string_view kind) {
    int i = rovivev::spec::built_in_index(kind);
    if (i < 0)
        throw std::invalid_argument(std::string(kind));
    return *rovivev::spec::built_in_table()[static_cast<std::size_t>(i)];
}

struct Rig {
    const rovivev::spec::Spec& spec;
    rovivev::Context ctx;
    rovivev::module::Box m;
    std::vector<float> in;
    std::vector<float> out;

    explicit Rig(std::string_view kind, float rate = 48000.0f)
        : spec(spec_of(kind)), ctx(rate), m(rovivev::modules::create(kind, ctx)),
          in(std::max<std::size_t>(spec.inputs.size(), 1)),
          out(std::max<std::size_t>(spec.outputs.size(), 1)) {
        if (!m)
            throw std::runtime_error("no module for " + std::string(kind));
        for (std::size_t k = 0; k < spec.params.size(); ++k)
            m->set_param(k, spec.params[k].to_real(spec.params[k].default_));
        for (std::size_t i = 0; i < spec.inputs.size(); ++i)
            in[i] = spec.inputs[i].normal;
        connect({});
    }

    std::size_t knob_index(std::string_view name) const {
        for (std::size_t k = 0; k < spec.params.size(); ++k)
            if (spec.params[k].name == name)
                return k;
        throw std::invalid_argument("no knob " + std::string(name));
    }

    std::size_t input_index(std::string_view name) const {
        for (std::size_t i = 0; i < spec.inputs.size(); ++i)
            if (spec.inputs[i].name == name)
                return i;
        throw std::invalid_argument("no input " + std::string(name));
    }

    std::size_t output_index(std::string_view name) const {
        for (std::size_t i = 0; i < spec.outputs.size(); ++i)
            if (spec.outputs[i].name == name)
                return i;
        throw std::invalid_argument("no output " + std::string(name));
    }

    // Sets a knob from its stored value, as the graph does.
    Rig& knob(std::string_view name, float stored) {
        std::size_t k = knob_index(name);
        m->set_param(k, spec.params[k].to_real(stored));
        return *this;
    }

    // Marks the named inputs as patched and every other one as not.
    Rig& connect(std::initializer_list<std::string_view> names) {
        std::array<bool, 64> flags{};
        for (std::string_view n : names)
            flags[input_index(n)] = true;
        m->set_connected(std::span<const bool>(flags.data(), spec.inputs.size()));
        return *this;
    }

    float& input(std::string_view name) { return in[input_index(name)]; }
    float output(std::string_view name) const { return out[output_index(name)]; }

    // One sample; advances the context's counter and, while running, its beat.
    void tick() {
        m->tick(in, out, ctx);
        ctx.sample_count += 1;
        if (ctx.running)
            ctx.beat += static_cast<double>(ctx.dt) * ctx.tempo / 60.0;
    }

    // n samples; returns the named output at each.
    std::vector<float> run(std::size_t n, std::string_view output_name) {
        std::size_t o = output_index(output_name);
        std::vector<float> v(n);
        for (std::size_t i = 0; i < n; ++i) {
            tick();
            v[i] = out[o];
        }
        return v;
    }

    std::vector<std::vector<std::uint8_t>> midi() {
        std::vector<std::vector<std::uint8_t>> msgs;
        auto sink = [&](std::span<const std::uint8_t> b) { msgs.emplace_back(b.begin(), b.end()); };
        m->take_midi(sink);
        return msgs;
    }
};

// Note n as the context's legacy pitch.
inline float legacy_pitch(float note) {
    return (note - 64.0f) / 256.0f;
}

// Amplitude of the component at hz in a signal, by correlation over whole samples.
double amplitude_at(const std::vector<float>& x, double hz, double rate);

} // namespace kel_rig
