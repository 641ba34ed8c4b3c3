/*
 * Builds a patch::Patch step by step, turns it into a Synth and renders that into buffers it owns.
 * Each PatchText call writes to p and returns the object, so calls chain and p goes to build() at
 * the end. Outputs then supplies the channels for process_on.
 */
#pragma once

// Patches written in code and engines built from them, for the engine tests.

#include "rovivev/synth.hpp"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

namespace rovivev::testkit {

// Nothing is checked here, so a test can also write references that lead nowhere, such as an
// assignment to an unknown module.
struct PatchText {
    patch::Patch p;

    PatchText& module(std::uint32_t id, std::string kind, std::vector<float> params = {},
                      patch::Area area = patch::Area::voice, std::vector<std::uint8_t> modes = {}) {
        patch::ModuleInst m;
        m.id = id;
        m.kind = std::move(kind);
        m.params = std::move(params);
        m.area = area;
        m.modes = std::move(modes);
        p.modules.push_back(std::move(m));
        return *this;
    }
    PatchText& legacy(std::uint32_t id, std::uint8_t type, std::vector<float> params = {},
                      patch::Area area = patch::Area::voice) {
        module(id, "legacy", std::move(params), area);
        // Applies to the module appended just above, which is the last in the list.
        p.modules.back().type_id = type;
        return *this;
    }
    PatchText& cable(std::uint32_t from, std::uint64_t from_port, std::uint32_t to,
                     std::uint64_t to_port, float amount = 1.0f) {
        patch::CableSpec c;
        c.from = from;
        c.from_port = from_port;
        c.to = to;
        c.to_port = to_port;
        c.amount = amount;
        p.cables.push_back(c);
        return *this;
    }
    PatchText& knob_cable(std::uint32_t from, std::uint64_t from_port, std::uint32_t to,
                          std::uint64_t knob, float amount = 1.0f) {
        // Knob cables share the list with port cables; to_knob makes the difference.
        p.cables.push_back(patch::CableSpec::to_knob(from, from_port, to, knob, amount));
        return *this;
    }
    PatchText& morph(std::uint64_t dial, std::uint32_t module, std::uint64_t param, float min,
                     float max) {
        p.morphs.push_back({dial, module, param, min, max});
        return *this;
    }
    // The number of voices the patch asks for. The pool given to build() limits it: a pool of 2
    // makes two voices even if 4 are asked for.
    PatchText& voices(patch::VoiceMode mode, std::uint8_t count = 2) {
        p.voice_mode = mode;
        p.voices = count;
        return *this;
    }
    PatchText& controller(std::uint8_t cc, patch::ParamRef target) {
        p.controllers.push_back({cc, target});
        return *this;
    }
};

inline Synth build(const patch::Patch& p, std::size_t pool = 4, std::size_t max_frames = 512,
                   float rate = 48000.0f) {
    auto made = Synth::build(p, pool, max_frames, rate);
    // Throwing ends the test with the engine's own error text.
    if (!made)
        throw std::runtime_error(made.error());
    return std::move(made.value());
}

// Output buffers for blocks of up to `frames` frames, 8 channels.
struct Outputs {
    // The spans look into the vectors beside them. Don't copy an Outputs: the copy's spans would
    // still point at the first object's buffers.
    std::array<std::vector<float>, 8> channels;
    std::array<std::span<float>, 8> spans;
    std::array<std::vector<float>, 4> in;
    std::array<std::span<const float>, 4> in_spans;

    explicit Outputs(std::size_t frames) {
        for (std::size_t c = 0; c < 8; ++c) {
            channels[c].assign(frames, 0.0f);
            spans[c] = channels[c];
        }
        for (std::size_t c = 0; c < 4; ++c) {
            // Inputs are silent until a test writes to them.
            in[c].assign(frames, 0.0f);
            in_spans[c] = in[c];
        }
    }
    // Renders `n` frames (at most the buffer length) into the first `count` outputs.
    void render(Synth& s, std::size_t n, Workers* workers = nullptr, std::size_t count = 2,
                bool separate = false) {
        std::array<std::span<float>, 8> outs;
        for (std::size_t c = 0; c < 8; ++c)
            outs[c] = spans[c].first(n);
        std::array<std::span<const float>, 4> ins;
        for (std::size_t c = 0; c < 4; ++c)
            ins[c] = in_spans[c].first(n);
        // All eight outputs are cut to n frames, but only the first count are passed on, so count
        // may be at most 8.
        s.process_on(ins, std::span<const std::span<float>>(outs.data(), count), separate, workers);
    }
};

} // namespace rovivev::testkit
