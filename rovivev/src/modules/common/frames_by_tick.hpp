#pragma once

// A run of frames through a kind's own tick, called directly so that it inlines
// into the loop. Only for kinds that read of the context nothing but what stays
// fixed within a call and the gate, the pitch and the sample count (set here
// for each frame), and that write every output on every tick; a kind that reads
// the beat stays framed. Such a kind says KEL_TICKS_FRAMES; in its class and
// KEL_FRAMES_BY_TICK(Kind, inputs, outputs) beside its tick, or defines
// tick_frames itself where a run can do better than tick after tick.

#include "rovivev/module.hpp"

#include <algorithm>
#include <array>
#include <cstddef>
#include <span>

namespace rovivev::modules::common {

template <std::size_t Ins, std::size_t Outs, class Kind>
inline void tick_each(Kind& m, std::span<const float* const> in, std::span<float* const> out,
                      const ::rovivev::module::Frames& frames, const ::rovivev::Context& ctx) {
    Context c = ctx;
    std::array<float, std::max<std::size_t>(Ins, 1)> i{};
    std::array<float, std::max<std::size_t>(Outs, 1)> o{};
    for (std::size_t f = 0; f < frames.count; ++f) {
        c.gate = frames.gates[f];
        c.pitch = frames.pitches[f];
        c.sample_count = ctx.sample_count + f;
        for (std::size_t j = 0; j < Ins; ++j)
            i[j] = in[j][f];
        m.Kind::tick(i, o, c);
        for (std::size_t j = 0; j < Outs; ++j)
            out[j][f] = o[j];
    }
}

// Each voice's run through its own tick_frames, called directly: for kinds
// whose runs gain nothing from lanes, so that a group of voices still takes
// one call (KEL_VOICES_BY_FRAMES(Kind) in the class).
template <class Kind>
inline bool frames_of_each(std::span<::rovivev::module::Module* const> voices,
                           std::span<const ::rovivev::module::VoiceRun> runs) {
    for (std::size_t v = 0; v < voices.size(); ++v)
        static_cast<Kind*>(voices[v])->Kind::tick_frames(runs[v].in, runs[v].out, runs[v].frames,
                                                         *runs[v].ctx);
    return true;
}

} // namespace rovivev::modules::common

#define KEL_TICKS_FRAMES                                                                           \
    bool ticks_frames() const override {                                                           \
        return true;                                                                               \
    }                                                                                              \
    void tick_frames(std::span<const float* const> in, std::span<float* const> out,                \
                     const ::rovivev::module::Frames& frames, const ::rovivev::Context& ctx)       \
        override

#define KEL_VOICES_BY_FRAMES(Kind)                                                                 \
    bool ticks_voices() const override {                                                           \
        return true;                                                                               \
    }                                                                                              \
    bool tick_voices(std::span<::rovivev::module::Module* const> voices,                           \
                     std::span<const ::rovivev::module::VoiceRun> runs) override {                 \
        return ::rovivev::modules::common::frames_of_each<Kind>(voices, runs);                     \
    }

#define KEL_FRAMES_BY_TICK(Kind, ins, outs)                                                        \
    void Kind::tick_frames(std::span<const float* const> in, std::span<float* const> out,          \
                           const ::rovivev::module::Frames& frames,                                \
                           const ::rovivev::Context& ctx) {                                        \
        ::rovivev::modules::common::tick_each<ins, outs>(*this, in, out, frames, ctx);             \
    }
