// Evaluation in blocks of frames must give the samples of evaluation one sample
// at a time, bit for bit: a patch and its copy that runs one sample at a time
// are driven through the same notes, glides and knob moves.

#include "rovivev/graph/build.hpp"
#include "rovivev/manifest.hpp"
#include "rovivev/patch/patch.hpp"

#include "support/patch_parts.hpp"
#include "synth/default_voice.hpp"

#include "kel_testing/alloc_trap.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

using namespace rovivev;

namespace {

patch::Patch read(const std::string& json) {
    auto p = patch::Patch::from_json(json);
    EXPECT_TRUE(p.ok()) << (p.ok() ? "" : p.error().text);
    return p.ok() ? p.value() : patch::Patch{};
}

// The patch with one unconnected module of a kind that does not run in blocks,
// so that its graph runs one sample at a time and sounds the same.
patch::Patch one_sample_at_a_time(patch::Patch p) {
    patch::ModuleInst noise;
    noise.kind = "custom/Noise";
    noise.id = 99;
    p.modules.push_back(noise);
    return p;
}

graph::Graph build(const patch::Patch& p) {
    std::vector<std::string> warnings;
    graph::Graph g = graph::build_area(p, patch::Area::voice, warnings, 48000.0f);
    EXPECT_TRUE(warnings.empty()) << warnings.front();
    return g;
}

// One voice's life in calls of awkward lengths: a note on, a retrigger at
// another pitch with glide and vibrato, knob turns and a cable's amount
// between calls, a rebuild that carries the modules over, the gate let go,
// every module reset, the next note. Then the slots of the first
// `modules` modules.
std::vector<float> play(graph::Graph& g, const patch::Patch& p, std::size_t first_module,
                        std::size_t cable_to, std::size_t modules) {
    const std::size_t lengths[] = {1, 31, 32, 33, 100, 512, 7, 64, 200, 45, 512, 96};
    std::vector<float> all;
    auto voice_settings = [&] {
        g.glide_rate = 40.0f;
        g.vibrato_rate = 5.5f;
        g.vibrato_depth = 0.7f;
        g.vibrato_source = 2;
    };
    voice_settings();
    for (std::size_t call = 0; call < std::size(lengths); ++call) {
        Context& c = g.ctx;
        switch (call) {
        case 0:
            c.note = 57.0f;
            c.velocity = 0.8f;
            g.gate_event = 1;
            break;
        case 3:
            c.glide = 5.0f;
            c.note = 62.0f;
            c.wheel = 0.6f;
            g.gate_event = 2;
            break;
        case 4:
            // The patch output level scales the main destinations only.
            c.level = 0.7f;
            break;
        case 5:
            g.set_patch_param(first_module, 1, 7.0f);
            g.set_input_amount(first_module, 0, cable_to, 0, 0.5f);
            break;
        case 6: {
            // A rebuilt graph takes over the playing modules.
            graph::Graph next = build(p);
            next.carry_from(g, p, p, {});
            g = std::move(next);
            voice_settings();
            break;
        }
        case 7:
            g.ctx.gate = 0.0f;
            break;
        case 8:
            // Every module back to its start state, as a free voice's new note
            // finds it: a locked LFO starts from the sample count.
            for (auto& m : g.modules)
                m->reset();
            break;
        case 9:
            c.note = 45.0f;
            g.gate_event = 1;
            break;
        default:
            break;
        }
        graph::ChannelBuffers out(lengths[call]);
        const float peak = g.process_from(nullptr, 0, lengths[call], out);
        all.push_back(peak);
        all.push_back(static_cast<float>(g.channel_mask));
        for (std::size_t j = 0; j < graph::ChannelBuffers::count; ++j)
            all.insert(all.end(), out.channels[j].begin(), out.channels[j].end());
    }
    for (std::size_t m = 0; m < modules; ++m) {
        auto in = g.inputs_of(m);
        auto o = g.outputs_of(m);
        all.insert(all.end(), in.begin(), in.end());
        all.insert(all.end(), o.begin(), o.end());
    }
    all.insert(all.end(), g.meter_values.begin(), g.meter_values.end());
    all.push_back(static_cast<float>(g.ctx.sample_count));
    all.push_back(static_cast<float>(g.ctx.beat));
    return all;
}

struct Case {
    const char* name;
    std::string json; // without the closing brace
    bool blocks;      // whether it can run in blocks
    // The ids of the modules on loops, which run frame by frame in a block.
    std::vector<std::uint32_t> loop = {};
};

const std::string starters = R"({"name": "t", "modules": [
  {"kind": "custom/Keyboard", "id": 1},
  {"kind": "custom/OscA", "id": 2, "params": [1, 0, 3, 0.3]},
  {"kind": "custom/OscA", "id": 3, "params": [2, -12]},
  {"kind": "custom/LfoA", "id": 4, "params": [3, 4]},
  {"kind": "custom/EnvADSR", "id": 5, "params": [0.001, 0.01, 0.3, 0.002]},
  {"kind": "custom/FltLadder", "id": 6, "params": [800, 0.7]},
  {"kind": "custom/Mix2", "id": 7, "params": [0.5, 0.5]},
  {"kind": "custom/LevMult", "id": 8},
  {"kind": "custom/Out2", "id": 9},
  {"kind": "custom/Out2", "id": 10}],
 "cables": [
  {"from": 1, "from_port": 0, "to": 2, "to_port": 0},
  {"from": 1, "from_port": 0, "to": 3, "to_port": 0},
  {"from": 1, "from_port": 1, "to": 5, "to_port": 0},
  {"from": 4, "from_port": 0, "to": 2, "to_port": 9999, "to_param": 3, "amount": 0.4},
  {"from": 5, "from_port": 0, "to": 6, "to_port": 9999, "to_param": 0, "amount": 3000},
  {"from": 2, "from_port": 0, "to": 7, "to_port": 0},
  {"from": 3, "from_port": 0, "to": 7, "to_port": 1},
  {"from": 7, "from_port": 0, "to": 6, "to_port": 0},
  {"from": 6, "from_port": 0, "to": 8, "to_port": 0},
  {"from": 5, "from_port": 0, "to": 8, "to_port": 1},
  {"from": 8, "from_port": 0, "to": 9, "to_port": 0},
  {"from": 3, "from_port": 0, "to": 9, "to_port": 1},
  {"from": 1, "from_port": 2, "to": 10, "to_port": 0},
  {"from": 4, "from_port": 0, "to": 10, "to_port": 1})";

// A legacy FM voice: two operator pairs, an envelope, a mixer, a filter, a
// locked LFO and the stereo output with its input meters.
const std::string legacy_fm_modules = R"({"name": "fm", "modules": [
  {"kind": "Keyboard", "id": 1},
  {"kind": "Operator", "id": 2, "params": [1, 0, 0, 1, 0, 7, 3, 2, 95, 99, 70, 85, 40, 80, 60, 0, 0, 39, 0, 20, 3, 30, 90, 1, 1]},
  {"kind": "Operator", "id": 3, "params": [1, 1, 0, 3, 10, 9, 0, 4, 99, 99, 50, 70, 60, 60, 40, 0, 5, 50, 1, 40, 2, 50, 80, 1, 1]},
  {"kind": "Operator", "id": 4, "params": [0, 0, 1, 2, 30, 7, 7, 7, 80, 90, 90, 50, 99, 99, 99, 0, 0, 39, 3, 10, 0, 10, 99, 1, 1]},
  {"kind": "Operator", "id": 5, "params": [1, 0, 0, 0, 50, 0, 2, 0, 99, 99, 99, 99, 99, 99, 30, 0, 7, 60, 0, 0, 0, 0, 70, 1, 0]},
  {"kind": "EnvADSR", "id": 6, "params": [1, 3, 50, 80, 20, 0, 1, 0]},
  {"kind": "Mix21A", "id": 7, "params": [100, 1, 90, 1, 0]},
  {"kind": "FltClassic", "id": 8, "params": [90, 40, 2, 30, 2, 1]},
  {"kind": "LfoA", "id": 9, "params": [90, 1, 0, 0, 0, 1, 4, 1]},
  {"kind": "Out2", "id": 10, "params": [0, 1, 0]})";
const std::string legacy_fm_cables = R"(], "cables": [
  {"from": 1, "from_port": 1, "to": 2, "to_port": 2},
  {"from": 1, "from_port": 4, "to": 2, "to_port": 3},
  {"from": 1, "from_port": 2, "to": 2, "to_port": 5},
  {"from": 9, "from_port": 0, "to": 2, "to_port": 6},
  {"from": 3, "from_port": 0, "to": 2, "to_port": 1},
  {"from": 1, "from_port": 1, "to": 3, "to_port": 2},
  {"from": 9, "from_port": 0, "to": 3, "to_port": 4},
  {"from": 5, "from_port": 0, "to": 4, "to_port": 1},
  {"from": 1, "from_port": 1, "to": 6, "to_port": 1},
  {"from": 4, "from_port": 0, "to": 6, "to_port": 0},
  {"from": 2, "from_port": 0, "to": 7, "to_port": 0},
  {"from": 6, "from_port": 1, "to": 7, "to_port": 1},
  {"from": 7, "from_port": 0, "to": 8, "to_port": 0},
  {"from": 6, "from_port": 0, "to": 8, "to_port": 1},
  {"from": 9, "from_port": 0, "to": 8, "to_port": 9999, "to_param": 0, "amount": 0.5},
  {"from": 8, "from_port": 0, "to": 10, "to_port": 0},
  {"from": 4, "from_port": 0, "to": 10, "to_port": 1})";

// Six operators through a DXRouter, its main output through a filter into the
// output; an LFO's vibrato on some operators, the key on others.
std::string dx_patch(int algorithm, int feedback) {
    std::string json = R"({"name": "dx", "modules": [
  {"kind": "Keyboard", "id": 1},
  {"kind": "Operator", "id": 2, "params": [1, 0, 0, 1, 0, 7, 3, 2, 95, 99, 70, 85, 40, 80, 60, 0, 0, 39, 0, 20, 3, 30, 90, 1, 1]},
  {"kind": "Operator", "id": 3, "params": [1, 1, 0, 3, 10, 9, 0, 4, 99, 99, 50, 70, 60, 60, 40, 0, 5, 50, 1, 40, 2, 50, 80, 1, 1]},
  {"kind": "Operator", "id": 4, "params": [0, 0, 1, 2, 30, 7, 7, 7, 80, 90, 90, 50, 99, 99, 99, 0, 0, 39, 3, 10, 0, 10, 99, 1, 1]},
  {"kind": "Operator", "id": 5, "params": [1, 0, 0, 0, 50, 0, 2, 0, 99, 99, 99, 99, 99, 99, 30, 0, 7, 60, 0, 0, 0, 0, 70, 1, 0]},
  {"kind": "Operator", "id": 6, "params": [1, 0, 0, 2, 0, 7, 0, 0, 90, 99, 60, 80, 50, 70, 50, 0, 0, 50, 0, 0, 0, 0, 85, 1, 1]},
  {"kind": "Operator", "id": 7, "params": [1, 0, 0, 1, 5, 8, 1, 3, 97, 99, 75, 90, 45, 85, 65, 0, 0, 39, 0, 0, 0, 0, 95, 1, 1]},
  {"kind": "LfoA", "id": 9, "params": [90, 1, 0, 0, 0, 1, 4, 1]},
  {"kind": "DXRouter", "id": 10, "params": [)" +
                       std::to_string(algorithm) + ", " + std::to_string(feedback) + R"(]},
  {"kind": "FltClassic", "id": 11, "params": [90, 40, 2, 30, 2, 1]},
  {"kind": "Out2", "id": 12, "params": [0, 1, 0]}],
 "cables": [
  {"from": 10, "from_port": 6, "to": 11, "to_port": 0},
  {"from": 11, "from_port": 0, "to": 12, "to_port": 0},
  {"from": 11, "from_port": 0, "to": 12, "to_port": 1})";
    for (int o = 0; o < 6; ++o) {
        const std::string op = std::to_string(2 + o), port = std::to_string(o);
        json += R"(,
  {"from": 1, "from_port": 1, "to": )" +
                op + R"(, "to_port": 2},
  {"from": 1, "from_port": 2, "to": )" +
                op + R"(, "to_port": 5},
  {"from": )" + op +
                R"(, "from_port": 0, "to": 10, "to_port": )" + port + R"(},
  {"from": 10, "from_port": )" +
                port + R"(, "to": )" + op + R"(, "to_port": 1})";
        json += o % 2 == 0 ? R"(,
  {"from": 9, "from_port": 0, "to": )" +
                                 op + R"(, "to_port": 6})"
                           : R"(,
  {"from": 1, "from_port": 4, "to": )" +
                                 op + R"(, "to_port": 3})";
    }
    return json;
}

std::vector<Case> cases() {
    std::string voice = testkit::default_voice().to_json();
    voice.pop_back(); // the closing brace
    return {
        {"the default voice", voice, true},
        {"every starter kind, knob cables and two outputs", starters + "]", true},
        // The ladder's output back into the mixer: a cable against the order.
        {"a feedback cable",
         starters + R"(, {"from": 6, "from_port": 0, "to": 7, "to_port": 1}])",
         true,
         {6, 7}},
        // The LFO driving its own rate knob reads its output of the sample before.
        {"a knob cable from the module itself",
         starters +
             R"(, {"from": 4, "from_port": 0, "to": 4, "to_port": 9999, "to_param": 0, "amount": 2}])",
         true,
         {4}},
        // The legacy filter back into its mixer's chain input.
        {"a loop through a filter",
         legacy_fm_modules + legacy_fm_cables +
             R"(, {"from": 8, "from_port": 0, "to": 7, "to_port": 2}])",
         true,
         {7, 8}},
        // The sixth operator fed back on itself: the router's other routes
        // run in blocks, operator by operator.
        {"a DXRouter with its feedback", dx_patch(4, 6) + "]", true, {7, 10}},
        // Feedback from the fourth operator into the sixth, which modulates
        // the fifth, which modulates the fourth.
        {"a DXRouter whose feedback runs through three operators",
         dx_patch(3, 7) + "]",
         true,
         {5, 6, 7, 10}},
        // The router's third output into its second input, which its first
        // output reads: the third worked before the first within a block.
        {"a DXRouter's output into its own input",
         dx_patch(4, 6) + R"(, {"from": 10, "from_port": 2, "to": 10, "to_port": 1}])",
         true,
         {7, 10}},
        // Its algorithm moving with an LFO, frame by frame: every operator on the loop.
        {"a DXRouter whose algorithm a cable drives",
         dx_patch(4, 6) +
             R"(, {"from": 9, "from_port": 0, "to": 10, "to_port": 9999, "to_param": 0, "amount": 0.3}])",
         true,
         {2, 3, 4, 5, 6, 7, 10}},
        {"a legacy FM voice", legacy_fm_modules + legacy_fm_cables + "]", true},
        // Beside the legacy output: their channel frames are added in module order.
        {"legacy and custom outputs together",
         legacy_fm_modules + R"(, {"kind": "custom/Out2", "id": 11})" + legacy_fm_cables +
             R"(, {"from": 2, "from_port": 0, "to": 11, "to_port": 0},
                  {"from": 8, "from_port": 0, "to": 11, "to_port": 1}])",
         true},
        // Legacy outputs on other destinations, two of them into channels 8
        // and 9, padded, one switched off, beside a custom one.
        {"legacy outputs on every kind of destination",
         legacy_fm_modules + R"(, {"kind": "custom/Out2", "id": 11},
            {"kind": "Out4", "id": 12, "params": [1, 1, 1]},
            {"kind": "Out2", "id": 13, "params": [2, 1, 0]},
            {"kind": "Out2", "id": 14, "params": [5, 0, 1]})" +
             legacy_fm_cables + R"(, {"from": 8, "from_port": 0, "to": 11, "to_port": 1},
                  {"from": 2, "from_port": 0, "to": 12, "to_port": 0},
                  {"from": 8, "from_port": 0, "to": 12, "to_port": 1},
                  {"from": 7, "from_port": 0, "to": 12, "to_port": 2},
                  {"from": 6, "from_port": 0, "to": 12, "to_port": 3},
                  {"from": 9, "from_port": 0, "to": 13, "to_port": 0},
                  {"from": 4, "from_port": 0, "to": 13, "to_port": 1},
                  {"from": 8, "from_port": 0, "to": 14, "to_port": 0},
                  {"from": 3, "from_port": 0, "to": 14, "to_port": 1}])",
         true},
        // A cable drives a legacy output's destination: its channels move within a block.
        {"a legacy output whose destination a cable drives",
         legacy_fm_modules + R"(, {"kind": "Out2", "id": 12, "params": [0, 1, 0]})" +
             legacy_fm_cables + R"(, {"from": 8, "from_port": 0, "to": 12, "to_port": 0},
                  {"from": 2, "from_port": 0, "to": 12, "to_port": 1},
                  {"from": 2, "from_port": 0, "to": 12, "to_port": 9999, "to_param": 0, "amount": 4}])",
         true},
    };
}

} // namespace

TEST(BlockEval, GivesTheSamplesOfEvaluationOneSampleAtATime) {
    for (const Case& k : cases()) {
        SCOPED_TRACE(k.name);
        const patch::Patch p = read(k.json + "}");
        const patch::Patch plain_patch = one_sample_at_a_time(p);

        graph::Graph blocked = build(p);
        graph::Graph plain = build(plain_patch);
        EXPECT_EQ(blocked.evaluates_in_blocks(), k.blocks);
        EXPECT_FALSE(plain.evaluates_in_blocks());

        const std::size_t first = blocked.index_of(2).value();
        const std::size_t to = blocked.index_of(7).value_or(first);
        ASSERT_EQ(plain.index_of(2), first);
        for (const patch::ModuleInst& m : p.modules) {
            const bool on_loop = std::find(k.loop.begin(), k.loop.end(), m.id) != k.loop.end();
            EXPECT_EQ(blocked.on_loop(blocked.index_of(m.id).value()), on_loop) << m.id;
        }
        const std::vector<float> a = play(blocked, p, first, to, blocked.size());
        const std::vector<float> b = play(plain, plain_patch, first, to, blocked.size());
        EXPECT_EQ(blocked.evaluates_in_blocks(), k.blocks) << "after the rebuild";
        ASSERT_EQ(a.size(), b.size());
        EXPECT_EQ(std::memcmp(a.data(), b.data(), a.size() * sizeof(float)), 0);
        // Not silence: the notes were heard.
        float loudest = 0.0f;
        for (float v : a)
            loudest = std::max(loudest, std::fabs(v));
        EXPECT_GT(loudest, 0.05f);
    }
}

TEST(BlockEval, VoicesTogetherGiveTheSamplesOfVoicesOneSampleAtATime) {
    // Six voices: a group of four and a group of two, each voice its own note.
    const patch::Patch p = read(starters + "]}");
    const patch::Patch plain_patch = one_sample_at_a_time(p);
    std::vector<graph::Graph> blocked, plain;
    for (std::size_t v = 0; v < 6; ++v) {
        blocked.push_back(build(p));
        plain.push_back(build(plain_patch));
    }
    auto render = [](std::vector<graph::Graph>& voices) {
        std::vector<graph::Graph*> all;
        for (std::size_t v = 0; v < voices.size(); ++v) {
            voices[v].ctx.note = 40.0f + 7.0f * static_cast<float>(v);
            voices[v].gate_event = 1;
            all.push_back(&voices[v]);
        }
        std::vector<float> heard;
        for (std::size_t length : {100, 512, 33}) {
            graph::ChannelBuffers out(length);
            graph::Graph::process_all(all, nullptr, 0, length, out);
            for (std::size_t j = 0; j < 2; ++j)
                heard.insert(heard.end(), out.channels[j].begin(), out.channels[j].end());
            for (const graph::Graph* g : all)
                heard.push_back(static_cast<float>(g->channel_mask));
        }
        return heard;
    };
    const std::vector<float> a = render(blocked);
    const std::vector<float> b = render(plain);
    ASSERT_EQ(a.size(), b.size());
    EXPECT_EQ(std::memcmp(a.data(), b.data(), a.size() * sizeof(float)), 0);
    EXPECT_TRUE(blocked[0].evaluates_in_blocks());
}

namespace {

// The kind fed on every input from the keyboard's outputs, an LFO and an
// oscillator, an LFO on its first knob, and every output into a stereo output.
patch::Patch every_input_fed(const spec::Spec& s) {
    patch::Patch p;
    auto add = [&](std::uint32_t id, std::string_view kind, std::vector<float> params) {
        p.modules.push_back(testkit::module(id, std::string(kind), std::move(params)));
    };
    auto join = [&](std::uint32_t from, std::uint64_t from_port, std::uint32_t to,
                    std::uint64_t to_port) {
        p.cables.push_back(testkit::cable(from, from_port, to, to_port));
    };
    add(1, "Keyboard", {});
    add(2, s.kind, {});
    add(3, "LfoA", {100, 0, 0, 0, 3, 1, 4, 2}); // a fast square
    add(4, "OscA", {});
    add(7, "Out2", {});
    const std::pair<std::uint32_t, std::uint64_t> sources[] = {{1, 0}, {1, 1}, {3, 0}, {1, 2},
                                                               {4, 0}, {1, 4}, {1, 5}, {1, 3}};
    join(1, 0, 4, 0);
    for (std::size_t i = 0; i < s.inputs.size(); ++i)
        join(sources[i % std::size(sources)].first, sources[i % std::size(sources)].second, 2, i);
    for (std::size_t j = 0; j < s.outputs.size(); ++j)
        join(2, j, 7, j % 2);
    if (!s.params.empty())
        p.cables.push_back(patch::CableSpec::to_knob(3, 0, 2, 0, 0.3f));
    return p;
}

} // namespace

TEST(BlockEval, EveryLegacyKindGivesTheSamplesOfEvaluationOneSampleAtATime) {
    for (const spec::Spec* s : manifest::all()) {
        if (!s->legacy)
            continue;
        const patch::Patch p = every_input_fed(*s);
        const patch::Patch plain_patch = one_sample_at_a_time(p);
        // Clocks on their own tempo, and clocks following the beat as it
        // moves from frame to frame.
        for (const bool on_master : {false, true}) {
            SCOPED_TRACE(std::string(s->kind) + (on_master ? " on the master clock" : ""));
            graph::Graph blocked = build(p);
            graph::Graph plain = build(plain_patch);
            blocked.ctx.clocks_on_master = plain.ctx.clocks_on_master = on_master;
            ASSERT_TRUE(blocked.index_of(2).has_value());
            // Only modules that send MIDI or read the input channels keep a graph
            // evaluating one sample at a time.
            const bool expected = blocked.midi_senders.empty() && !blocked.reads_channels;
            EXPECT_EQ(blocked.evaluates_in_blocks(), expected);
            const std::size_t first = blocked.index_of(2).value();
            const std::size_t to = blocked.index_of(7).value();
            const std::vector<float> a = play(blocked, p, first, to, blocked.size());
            const std::vector<float> b = play(plain, plain_patch, first, to, blocked.size());
            ASSERT_EQ(a.size(), b.size());
            EXPECT_EQ(std::memcmp(a.data(), b.data(), a.size() * sizeof(float)), 0);
        }
    }
}

namespace {

// Every shape of the starter oscillators and LFOs, envelopes and a ladder
// with knobs that cables drive, for voices run side by side in lanes.
const std::string lanes_patch = R"({"name": "lanes", "modules": [
  {"kind": "custom/Keyboard", "id": 1},
  {"kind": "custom/OscA", "id": 2, "params": [0, 0]},
  {"kind": "custom/OscA", "id": 3, "params": [1, -12, 0, 0.3]},
  {"kind": "custom/OscA", "id": 4, "params": [2, 7]},
  {"kind": "custom/OscA", "id": 5, "params": [3, 12]},
  {"kind": "custom/Mix2", "id": 6, "params": [0.5, 0.5]},
  {"kind": "custom/Mix2", "id": 7, "params": [0.5, 0.5]},
  {"kind": "custom/Mix2", "id": 8, "params": [1, 1]},
  {"kind": "custom/LfoA", "id": 9, "params": [45, 0]},
  {"kind": "custom/LfoA", "id": 10, "params": [27, 1]},
  {"kind": "custom/LfoA", "id": 11, "params": [31, 2]},
  {"kind": "custom/LfoA", "id": 12, "params": [30, 3]},
  {"kind": "custom/EnvADSR", "id": 13, "params": [0.001, 0.02, 0.4, 0.001]},
  {"kind": "custom/EnvADSR", "id": 14, "params": [0.002, 0.05, 0.7, 0.05]},
  {"kind": "custom/FltLadder", "id": 15, "params": [600, 0.8]},
  {"kind": "custom/LevMult", "id": 16},
  {"kind": "custom/Out2", "id": 17}],
 "cables": [
  {"from": 1, "from_port": 0, "to": 2, "to_port": 0},
  {"from": 1, "from_port": 0, "to": 3, "to_port": 0},
  {"from": 1, "from_port": 0, "to": 4, "to_port": 0},
  {"from": 1, "from_port": 0, "to": 5, "to_port": 0},
  {"from": 10, "from_port": 0, "to": 2, "to_port": 1},
  {"from": 12, "from_port": 0, "to": 3, "to_port": 1},
  {"from": 2, "from_port": 0, "to": 6, "to_port": 0},
  {"from": 3, "from_port": 0, "to": 6, "to_port": 1},
  {"from": 4, "from_port": 0, "to": 7, "to_port": 0},
  {"from": 5, "from_port": 0, "to": 7, "to_port": 1},
  {"from": 6, "from_port": 0, "to": 8, "to_port": 0},
  {"from": 7, "from_port": 0, "to": 8, "to_port": 1},
  {"from": 1, "from_port": 1, "to": 13, "to_port": 0},
  {"from": 1, "from_port": 1, "to": 14, "to_port": 0},
  {"from": 11, "from_port": 0, "to": 14, "to_port": 9999, "to_param": 1, "amount": 0.3},
  {"from": 8, "from_port": 0, "to": 15, "to_port": 0},
  {"from": 9, "from_port": 0, "to": 15, "to_port": 9999, "to_param": 0, "amount": 0.2},
  {"from": 13, "from_port": 0, "to": 15, "to_port": 1},
  {"from": 11, "from_port": 0, "to": 15, "to_port": 9999, "to_param": 1, "amount": 0.1},
  {"from": 15, "from_port": 0, "to": 16, "to_port": 0},
  {"from": 14, "from_port": 0, "to": 16, "to_port": 1},
  {"from": 16, "from_port": 0, "to": 17, "to_port": 0},
  {"from": 15, "from_port": 0, "to": 17, "to_port": 1}]})";

// A legacy FM voice with every legacy kind of the FM patches: operators (one
// a fixed frequency, one restarting its phase with the gate) with their
// envelopes, level amplifiers, velocity amounts, constants and multipliers, the
// mixers, an LFO's vibrato, the filter on its envelope and the output.
const std::string legacy_lanes_patch = R"({"name": "legacy lanes", "modules": [
  {"kind": "Keyboard", "id": 1},
  {"kind": "Operator", "id": 2, "params": [1, 0, 0, 1, 0, 7, 3, 2, 95, 99, 70, 85, 40, 80, 60, 0, 0, 39, 0, 20, 3, 30, 90, 1, 1]},
  {"kind": "Operator", "id": 3, "params": [1, 1, 0, 3, 10, 9, 0, 4, 99, 99, 50, 70, 60, 60, 40, 0, 5, 50, 1, 40, 2, 50, 80, 1, 1]},
  {"kind": "Operator", "id": 4, "params": [0, 0, 1, 2, 30, 7, 7, 7, 80, 90, 90, 50, 99, 99, 99, 0, 0, 39, 3, 10, 0, 10, 99, 1, 1]},
  {"kind": "EnvADSR", "id": 5, "params": [0, 5, 60, 90, 30, 0, 1, 0]},
  {"kind": "EnvADSR", "id": 6, "params": [3, 20, 40, 50, 20, 4, 1, 1]},
  {"kind": "EnvADSR", "id": 7, "params": [2, 0, 10, 0, 5, 1, 1, 0]},
  {"kind": "LevAmp", "id": 8, "params": [80, 0]},
  {"kind": "ModAmt", "id": 9, "params": [100, 1, 0, 0]},
  {"kind": "Constant", "id": 10, "params": [70, 0]},
  {"kind": "LevMult", "id": 11},
  {"kind": "Mix41A", "id": 12},
  {"kind": "Mix21A", "id": 13, "params": [100, 1, 90, 1, 0]},
  {"kind": "LfoA", "id": 14, "params": [80, 0, 0, 0, 0, 1, 4, 1]},
  {"kind": "FltClassic", "id": 15, "params": [90, 40, 2, 30, 2, 1]},
  {"kind": "Out2", "id": 16, "params": [0, 1, 0]}],
 "cables": [
  {"from": 1, "from_port": 1, "to": 2, "to_port": 2},
  {"from": 1, "from_port": 4, "to": 2, "to_port": 3},
  {"from": 1, "from_port": 2, "to": 2, "to_port": 5},
  {"from": 14, "from_port": 0, "to": 2, "to_port": 6},
  {"from": 1, "from_port": 1, "to": 3, "to_port": 2},
  {"from": 1, "from_port": 4, "to": 3, "to_port": 3},
  {"from": 14, "from_port": 0, "to": 3, "to_port": 6},
  {"from": 1, "from_port": 1, "to": 4, "to_port": 2},
  {"from": 3, "from_port": 0, "to": 5, "to_port": 0},
  {"from": 1, "from_port": 1, "to": 5, "to_port": 1},
  {"from": 5, "from_port": 1, "to": 8, "to_port": 0},
  {"from": 1, "from_port": 2, "to": 9, "to_port": 0},
  {"from": 10, "from_port": 0, "to": 9, "to_port": 1},
  {"from": 8, "from_port": 0, "to": 11, "to_port": 0},
  {"from": 9, "from_port": 0, "to": 11, "to_port": 1},
  {"from": 11, "from_port": 0, "to": 2, "to_port": 1},
  {"from": 4, "from_port": 0, "to": 6, "to_port": 0},
  {"from": 1, "from_port": 1, "to": 6, "to_port": 1},
  {"from": 14, "from_port": 0, "to": 6, "to_port": 2},
  {"from": 2, "from_port": 0, "to": 12, "to_port": 0},
  {"from": 6, "from_port": 1, "to": 12, "to_port": 1},
  {"from": 6, "from_port": 0, "to": 12, "to_port": 2},
  {"from": 12, "from_port": 0, "to": 13, "to_port": 0},
  {"from": 3, "from_port": 0, "to": 13, "to_port": 1},
  {"from": 1, "from_port": 1, "to": 7, "to_port": 1},
  {"from": 13, "from_port": 0, "to": 15, "to_port": 0},
  {"from": 7, "from_port": 0, "to": 15, "to_port": 1},
  {"from": 15, "from_port": 0, "to": 16, "to_port": 0},
  {"from": 13, "from_port": 0, "to": 16, "to_port": 1}]})";

// The router's loop, voices side by side, each voice's plan following its own
// algorithm.
const std::string dx_lanes_patch = dx_patch(4, 6) + "]}";

// A knob moved on one voice before a call of the play below.
struct Move {
    std::size_t call, voice;
    std::uint32_t module;
    std::size_t knob;
    float value;
};

struct LanesCase {
    const char* name;
    const std::string& json;
    std::vector<Move> moves;
};

std::vector<LanesCase> lanes_cases() {
    return {
        // The saw for a while a square on one voice, an LFO for a while a
        // shape of its own on another, and one voice's ladder driven until it
        // gives up and starts again.
        {"starter kinds",
         lanes_patch,
         {{1, 2, 2, 0, 3.0f},
          {2, 5, 8, 0, 3e38f},
          {3, 2, 2, 0, 0.0f},
          {3, 1, 12, 1, 4.0f},
          {3, 5, 8, 0, 1.0f}}},
        // One voice's operator retuned for a while, one voice's filter at full
        // resonance, one voice's envelope slowed. Filters of single voices on
        // another roll-off, cutoff, and off for a while; LFOs of single voices
        // faster, inverted, tracking the key, and on a triangle for a while.
        {"legacy kinds",
         legacy_lanes_patch,
         {{1, 2, 3, 3, 5.0f},
          {2, 5, 15, 3, 127.0f},
          {3, 2, 3, 3, 3.0f},
          {3, 1, 5, 1, 100.0f},
          {5, 6, 2, 2, 1.0f},
          {1, 3, 15, 4, 0.0f},
          {2, 6, 15, 0, 40.0f},
          {4, 1, 15, 5, 0.0f},
          {6, 1, 15, 5, 1.0f},
          {1, 4, 14, 0, 110.0f},
          {2, 2, 14, 6, 1.0f},
          {2, 0, 14, 2, 2.0f},
          {3, 5, 14, 4, 1.0f},
          {5, 5, 14, 4, 0.0f}}},
        // One voice's algorithm to a loop of three operators, then to every
        // operator a carrier, then back; another's without feedback, another's
        // fed back on the third operator; one voice's operator level.
        {"a DXRouter's loop",
         dx_lanes_patch,
         {{1, 2, 10, 0, 3.0f},
          {2, 5, 10, 1, 0.0f},
          {2, 1, 7, 22, 60.0f},
          {3, 2, 10, 0, 31.0f},
          {4, 2, 10, 0, 4.0f},
          {5, 6, 10, 0, 17.0f}}},
    };
}

} // namespace

TEST(BlockEval, VoicesInLanesGiveTheSamplesOfVoicesOneSampleAtATime) {
    // Seven voices, a group of four and a group of three, started at different
    // times, so that their envelopes are in different stages, with knobs moved
    // on single voices between calls.
    for (const LanesCase& c : lanes_cases()) {
        SCOPED_TRACE(c.name);
        const patch::Patch p = read(c.json);
        const patch::Patch plain_patch = one_sample_at_a_time(p);
        constexpr std::size_t voices = 7;
        std::vector<graph::Graph> blocked, plain;
        for (std::size_t v = 0; v < voices; ++v) {
            blocked.push_back(build(p));
            plain.push_back(build(plain_patch));
        }
        ASSERT_TRUE(blocked[0].evaluates_in_blocks());
        auto render = [&](std::vector<graph::Graph>& g) {
            std::vector<graph::Graph*> all;
            for (std::size_t v = 0; v < voices; ++v) {
                g[v].ctx.note = 40.0f + 5.0f * static_cast<float>(v);
                g[v].ctx.velocity = 0.9f - 0.1f * static_cast<float>(v);
                all.push_back(&g[v]);
            }
            std::vector<float> heard;
            const std::size_t lengths[] = {64, 100, 512, 33, 512, 7, 300, 200};
            for (std::size_t call = 0; call < std::size(lengths); ++call) {
                switch (call) {
                case 0:
                    for (std::size_t v = 0; v < voices; v += 2)
                        g[v].gate_event = 1;
                    break;
                case 1:
                    for (std::size_t v = 1; v < voices; v += 2)
                        g[v].gate_event = 1;
                    break;
                case 2:
                    g[0].ctx.gate = 0.0f;
                    break;
                case 4:
                    g[3].gate_event = 2;
                    g[0].gate_event = 1;
                    break;
                case 6:
                    for (graph::Graph& one : g)
                        one.ctx.gate = 0.0f;
                    break;
                default:
                    break;
                }
                for (const Move& m : c.moves)
                    if (m.call == call)
                        g[m.voice].set_patch_param(g[m.voice].index_of(m.module).value(), m.knob,
                                                   m.value);
                graph::ChannelBuffers out(lengths[call]);
                graph::Graph::process_all(all, nullptr, 0, lengths[call], out);
                for (std::size_t j = 0; j < 2; ++j)
                    heard.insert(heard.end(), out.channels[j].begin(), out.channels[j].end());
                for (const graph::Graph* one : all)
                    heard.push_back(static_cast<float>(one->channel_mask));
            }
            for (graph::Graph& one : g)
                for (std::size_t m = 0; m < p.modules.size(); ++m) {
                    auto in = one.inputs_of(m);
                    auto o = one.outputs_of(m);
                    heard.insert(heard.end(), in.begin(), in.end());
                    heard.insert(heard.end(), o.begin(), o.end());
                }
            return heard;
        };
        const std::vector<float> a = render(blocked);
        const std::vector<float> b = render(plain);
        ASSERT_EQ(a.size(), b.size());
        std::size_t first_difference = a.size();
        for (std::size_t i = 0; i < a.size() && first_difference == a.size(); ++i)
            if (std::memcmp(&a[i], &b[i], sizeof(float)) != 0)
                first_difference = i;
        EXPECT_EQ(first_difference, a.size())
            << a[first_difference] << " instead of " << b[first_difference];
        float loudest = 0.0f;
        for (float v : a)
            loudest = std::max(loudest, std::isfinite(v) ? std::fabs(v) : 0.0f);
        EXPECT_GT(loudest, 0.05f);
    }
}

TEST(BlockEval, LoopsAndANewPlanAllocateNothing) {
    // Voices side by side, one of them planned anew for another algorithm on
    // the audio thread; then alone.
    const patch::Patch p = read(dx_lanes_patch);
    std::vector<graph::Graph> voices;
    for (std::size_t v = 0; v < 3; ++v)
        voices.push_back(build(p));
    std::vector<graph::Graph*> all;
    for (graph::Graph& g : voices) {
        g.gate_event = 1;
        all.push_back(&g);
    }
    graph::ChannelBuffers out(300);
    graph::Graph::process_all(all, nullptr, 0, 300, out);
    graph::Graph& g = voices[1];
    struct Plan {
        float algorithm;
        std::vector<std::uint32_t> operators_on_the_loop;
    } plans[] = {{3.0f, {5, 6, 7}}, {17.0f, {4}}, {4.0f, {7}}};
    for (const Plan& plan : plans) {
        g.set_patch_param(g.index_of(10).value(), 0, plan.algorithm);
        EXPECT_NO_HEAP(graph::Graph::process_all(all, nullptr, 0, 300, out));
        EXPECT_NO_HEAP(g.process_from(nullptr, 0, 100, out));
        for (std::uint32_t op = 2; op <= 7; ++op)
            EXPECT_EQ(g.on_loop(g.index_of(op).value()),
                      std::find(plan.operators_on_the_loop.begin(),
                                plan.operators_on_the_loop.end(),
                                op) != plan.operators_on_the_loop.end())
                << "algorithm " << plan.algorithm << ", operator " << op;
    }
}
