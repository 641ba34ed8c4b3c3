#pragma once

// Voices of one legacy kind played two ways: side by side through
// Module::tick_voices() (each voice on its own through tick_frames() where the
// kind declines, as the graph does), and one tick at a time. Both copies of a
// voice get the same knobs, seed, inputs and keys, so their samples must be
// the same bits. The side-by-side call must not allocate.

#include "kel_testing/alloc_trap.hpp"
#include "rovivev/context.hpp"
#include "rovivev/manifest.hpp"
#include "rovivev/module.hpp"
#include "rovivev/modules/create.hpp"
#include "rovivev/spec/spec.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cstddef>
#include <cstring>
#include <functional>
#include <span>
#include <string_view>
#include <vector>

namespace lanes_test {

// What a voice's input carries at a frame of the whole play.
using Signal = std::function<float(std::size_t voice, std::size_t input, std::size_t frame)>;
// The key of a voice at a frame.
using Keys = std::function<float(std::size_t voice, std::size_t frame)>;

class LanesRig {
public:
    LanesRig(std::string_view kind, std::size_t voices, float rate = 96000.0f)
        : spec_(rovivev::manifest::built_in(kind)) {
        EXPECT_TRUE(spec_) << kind;
        for (std::size_t v = 0; v < voices; ++v) {
            Voice& one = voices_.emplace_back();
            one.ctx = rovivev::Context(rate);
            one.ctx.gate = 1.0f;
            one.lanes = rovivev::modules::create(kind, one.ctx);
            one.single = rovivev::modules::create(kind, one.ctx);
            for (rovivev::module::Module* m : {one.lanes.get(), one.single.get()}) {
                m->seed(static_cast<std::uint32_t>(1000 + 77 * v));
                for (std::size_t k = 0; k < spec_->params.size(); ++k)
                    m->set_param(k, spec_->params[k].to_real(spec_->params[k].default_));
            }
        }
    }

    // A knob's stored value on one voice, as the patch holds it.
    void knob(std::size_t voice, std::size_t k, float stored) {
        const float real = spec_->params[k].to_real(stored);
        voices_[voice].lanes->set_param(k, real);
        voices_[voice].single->set_param(k, real);
    }
    // A knob's real value on one voice, as set_param() takes it, even beyond
    // what the knob reaches.
    void real_knob(std::size_t voice, std::size_t k, float real) {
        voices_[voice].lanes->set_param(k, real);
        voices_[voice].single->set_param(k, real);
    }
    rovivev::Context& context(std::size_t voice) { return voices_[voice].ctx; }

    // Plays n frames (at most Frames::max) on every voice both ways; true
    // when the kind took them side by side.
    bool play(std::size_t n, const Signal& signal, const Keys& keys) {
        const std::size_t ins = voices_[0].lanes->n_in(), outs = voices_[0].lanes->n_out();
        std::vector<rovivev::module::Module*> modules;
        std::vector<rovivev::module::VoiceRun> runs(voices_.size());
        for (std::size_t v = 0; v < voices_.size(); ++v) {
            Voice& one = voices_[v];
            one.in.assign(ins * n, 0.0f);
            one.out.assign(outs * n, 0.0f);
            one.gates.assign(n, one.ctx.gate);
            one.pitches.resize(n);
            one.in_at.clear();
            one.out_at.clear();
            for (std::size_t j = 0; j < ins; ++j) {
                one.in_at.push_back(one.in.data() + j * n);
                for (std::size_t f = 0; f < n; ++f)
                    one.in[j * n + f] = signal(v, j, played_ + f);
            }
            for (std::size_t j = 0; j < outs; ++j)
                one.out_at.push_back(one.out.data() + j * n);
            for (std::size_t f = 0; f < n; ++f)
                one.pitches[f] = keys(v, played_ + f);
            modules.push_back(one.lanes.get());
            runs[v] = {one.in_at, one.out_at, {n, one.gates, one.pitches}, &one.ctx};
        }
        // As the graph: only a kind that says it takes voices is asked.
        bool together = false;
        if (modules[0]->ticks_voices()) {
            EXPECT_NO_HEAP(together = modules[0]->tick_voices(modules, runs));
        }
        for (std::size_t v = 0; v < voices_.size(); ++v) {
            Voice& one = voices_[v];
            if (!together)
                one.lanes->tick_frames(runs[v].in, runs[v].out, runs[v].frames, one.ctx);
            std::vector<float> i(std::max<std::size_t>(ins, 1)), o(std::max<std::size_t>(outs, 1));
            rovivev::Context c = one.ctx;
            for (std::size_t f = 0; f < n; ++f) {
                for (std::size_t j = 0; j < ins; ++j)
                    i[j] = one.in[j * n + f];
                c.pitch = one.pitches[f];
                c.sample_count = one.ctx.sample_count + f;
                one.single->tick(i, o, c);
                for (std::size_t j = 0; j < outs; ++j) {
                    side_by_side.push_back(one.out[j * n + f]);
                    one_at_a_time.push_back(o[j]);
                }
            }
            one.ctx.sample_count += n;
        }
        played_ += n;
        return together;
    }

    // The first sample whose bits differ, or the count of samples.
    std::size_t first_difference() const {
        for (std::size_t s = 0; s < side_by_side.size(); ++s)
            if (std::memcmp(&side_by_side[s], &one_at_a_time[s], sizeof(float)) != 0)
                return s;
        return side_by_side.size();
    }

    std::vector<float> side_by_side, one_at_a_time;

private:
    struct Voice {
        rovivev::Context ctx;
        rovivev::module::Box lanes, single;
        std::vector<float> in, out, gates, pitches;
        std::vector<const float*> in_at;
        std::vector<float*> out_at;
    };
    const rovivev::spec::Spec* spec_ = nullptr;
    std::vector<Voice> voices_;
    std::size_t played_ = 0;
};

// A knob moved on one voice before a run.
struct Move {
    std::size_t run, voice, knob;
    float value;
    bool real = false; // the value as set_param() takes it, not as stored
};

struct Case {
    const char* name;
    std::size_t voices;
    float rate;
    std::vector<Move> moves;
    Signal signal;
    unsigned together; // bit r: run r goes side by side
};

// Expects the voices' samples of both ways to be the same bits.
inline void expect_same(const LanesRig& rig) {
    const std::size_t at = rig.first_difference();
    EXPECT_EQ(at, rig.side_by_side.size())
        << rig.side_by_side[at] << " instead of " << rig.one_at_a_time[at];
}

// Plays a case's runs of these lengths, its knobs moved before each, and
// checks which runs went side by side and that both ways sound the same.
inline void play_case(std::string_view kind, const Case& c, std::span<const std::size_t> lengths,
                      const Keys& keys) {
    SCOPED_TRACE(c.name);
    LanesRig rig(kind, c.voices, c.rate);
    for (std::size_t run = 0; run < lengths.size(); ++run) {
        for (const Move& m : c.moves) {
            if (m.run != run || m.voice >= c.voices)
                continue;
            if (m.real)
                rig.real_knob(m.voice, m.knob, m.value);
            else
                rig.knob(m.voice, m.knob, m.value);
        }
        EXPECT_EQ(rig.play(lengths[run], c.signal, keys), ((c.together >> run) & 1) != 0)
            << "run " << run;
    }
    expect_same(rig);
}

} // namespace lanes_test
