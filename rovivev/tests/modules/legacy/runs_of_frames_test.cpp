// A legacy kind that ticks runs of frames must give, run after run, the samples
// of its tick called frame by frame with the whole context moving, as a graph
// evaluating one sample at a time calls it: outputs left as the tick left them,
// the beat, the glide, the vibrato and the input channels set for each frame.
// Knobs at their ends and in between, inputs of every sort, runs of every
// length, a knob turned between runs; a run allocates nothing.

#include "rovivev/manifest.hpp"
#include "rovivev/modules/create.hpp"

#include "kel_testing/alloc_trap.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

using namespace rovivev;

namespace {

constexpr std::size_t max_ports = 64;

// The knob values of one setting: each knob at its default, at its ends, or
// at a spread of positions that differs from knob to knob.
std::vector<float> knobs(const spec::Spec& s, int setting) {
    std::vector<float> v;
    for (std::size_t k = 0; k < s.params.size(); ++k) {
        const spec::ParamSpec& p = s.params[k];
        float stored = p.default_;
        if (setting == 1)
            stored = p.min;
        else if (setting == 2)
            stored = p.max;
        else if (setting >= 3) {
            const float t =
                std::fmod(0.37f * static_cast<float>(k + 1) * static_cast<float>(setting), 1.0f);
            stored = p.min + t * (p.max - p.min);
            if (!p.choices.empty() || p.scaling == spec::Scaling::stepped)
                stored = std::round(stored);
        }
        v.push_back(p.to_real(stored));
    }
    return v;
}

// Input j at sample t: gates and triggers of several periods, a ramp, a sine,
// steps of both signs and silence.
float input(std::size_t j, std::uint64_t t) {
    switch (j % 6) {
    case 0:
        return (t / (150 + 40 * j)) % 2 == 0 ? 1.0f : 0.0f;
    case 1:
        return static_cast<float>(t % 997) / 498.5f - 1.0f;
    case 2:
        return 0.8f * std::sin(0.013f * static_cast<float>(t) * static_cast<float>(j + 1));
    case 3:
        return (t / 37) % 3 == 0 ? -0.5f : ((t / 37) % 3 == 1 ? 0.25f : 1.0f);
    case 4:
        return (t / 300) % 2 == 0 ? 0.0f : static_cast<float>(t % 64) / 64.0f;
    default:
        return (t / 411) % 2 == 0 ? 0.6f : -0.3f;
    }
}

// The voice's gate and pitch at sample t.
float gate_at(std::uint64_t t) {
    return (t % 1800) < 1100 ? 1.0f : 0.0f;
}
float pitch_at(std::uint64_t t) {
    return static_cast<float>(t % 2600) / 2600.0f - 0.3f;
}

module::Box make(const spec::Spec& s, const Context& ctx, const std::vector<float>& k,
                 std::uint8_t mode) {
    module::Box m = modules::create(s.kind, ctx);
    if (!m)
        return m;
    m->seed(7);
    for (std::size_t i = 0; i < s.modes.size(); ++i)
        m->set_mode(i, s.modes[i].limit(mode));
    for (std::size_t i = 0; i < k.size(); ++i)
        m->set_param(i, k[i]);
    return m;
}

// The two ways of playing one setting; the outputs of every frame of each.
struct Played {
    std::vector<float> runs, frames;
};

Played play(const spec::Spec& s, const std::vector<float>& k, std::uint8_t mode) {
    Context ctx(48000.0f);
    ctx.note = 60.0f;
    ctx.velocity = 0.7f;
    ctx.tempo = 133.0;
    module::Box a = make(s, ctx, k, mode);
    module::Box b = make(s, ctx, k, mode);
    Played p;
    if (!a || !b)
        return p;
    const std::size_t n_in = std::min(a->n_in(), max_ports);
    const std::size_t n_out = std::min(a->n_out(), max_ports);
    const std::size_t lengths[] = {1, 64, 17, 64, 64, 3, 40, 64, 2, 63, 64, 64, 9, 64, 64, 31};
    std::array<std::vector<float>, max_ports> in, out;
    std::array<float, max_ports> framed_out{};
    std::array<float, max_ports> framed_in{};
    std::uint64_t t = 0;
    for (int round = 0; round < 4; ++round)
        for (std::size_t call = 0; call < std::size(lengths); ++call) {
            const std::size_t n = lengths[call];
            // A knob turned between runs, on both.
            if (call == 5 && !k.empty()) {
                const spec::ParamSpec& q = s.params[0];
                const float v = q.to_real(round % 2 == 0 ? q.max : q.min);
                a->set_param(0, v);
                b->set_param(0, v);
            }
            std::array<float, module::Frames::max> gates{}, pitches{};
            std::array<const float*, max_ports> ins{};
            std::array<float*, max_ports> outs{};
            for (std::size_t f = 0; f < n; ++f) {
                gates[f] = gate_at(t + f);
                pitches[f] = pitch_at(t + f);
            }
            for (std::size_t j = 0; j < n_in; ++j) {
                in[j].resize(n);
                for (std::size_t f = 0; f < n; ++f)
                    in[j][f] = input(j, t + f);
                ins[j] = in[j].data();
            }
            for (std::size_t j = 0; j < n_out; ++j) {
                out[j].assign(n, 0.0f);
                outs[j] = out[j].data();
            }
            // The run: the beat, the glide, the vibrato and the channels as at
            // its first frame.
            Context c = ctx;
            c.sample_count = t;
            c.beat = static_cast<double>(t) / 20000.0;
            c.glide = 3.0f - static_cast<float>(t % 5000) / 1000.0f;
            c.vibrato = std::sin(0.001f * static_cast<float>(t));
            c.channels.fill(input(2, t));
            const module::Frames frames{n, {gates.data(), n}, {pitches.data(), n}};
            EXPECT_NO_HEAP(a->tick_frames({ins.data(), n_in}, {outs.data(), n_out}, frames, c));
            for (std::size_t f = 0; f < n; ++f) {
                for (std::size_t j = 0; j < n_out; ++j)
                    p.runs.push_back(out[j][f]);
                Context d = ctx;
                d.sample_count = t + f;
                d.gate = gates[f];
                d.pitch = pitches[f];
                d.beat = static_cast<double>(t + f) / 20000.0;
                d.glide = 3.0f - static_cast<float>((t + f) % 5000) / 1000.0f;
                d.vibrato = std::sin(0.001f * static_cast<float>(t + f));
                d.channels.fill(input(2, t + f));
                for (std::size_t j = 0; j < n_in; ++j)
                    framed_in[j] = in[j][f];
                b->tick({framed_in.data(), n_in}, {framed_out.data(), n_out}, d);
                for (std::size_t j = 0; j < n_out; ++j)
                    p.frames.push_back(framed_out[j]);
            }
            t += n;
        }
    return p;
}

// The first difference of the two plays of a kind over every setting and
// mode, or nothing.
std::string first_difference(const spec::Spec& s) {
    for (int setting = 0; setting < 7; ++setting)
        for (std::uint8_t mode = 0; mode < 3; ++mode) {
            const Played p = play(s, knobs(s, setting), mode);
            if (p.runs.size() != p.frames.size())
                return "the plays differ in length";
            const auto at =
                std::mismatch(p.runs.begin(), p.runs.end(), p.frames.begin(),
                              [](float x, float y) { return std::memcmp(&x, &y, sizeof x) == 0; });
            if (at.first != p.runs.end())
                return "setting " + std::to_string(setting) + " mode " + std::to_string(mode) +
                       ", value " + std::to_string(at.first - p.runs.begin()) + ": " +
                       std::to_string(*at.first) + " in runs, " + std::to_string(*at.second) +
                       " frame by frame";
        }
    return {};
}

} // namespace

TEST(RunsOfFrames, EveryKindTakingRunsGivesTheSamplesOfItsTickFrameByFrame) {
    std::size_t taking = 0;
    for (const spec::Spec* s : manifest::all()) {
        if (!s->legacy)
            continue;
        const module::Box probe = modules::create(s->kind, Context(48000.0f));
        if (!probe || !probe->ticks_frames())
            continue;
        ++taking;
        EXPECT_EQ(first_difference(*s), "") << s->kind;
    }
    EXPECT_GT(taking, 0u);
}
