#pragma once

// The voices of a Module::tick_voices() call, one to a lane: each lane's
// module, frames, inputs and outputs. The lanes beyond the voices repeat the
// first voice: they compute its values again and write the same bits to the
// same places, so that nothing needs to tell them apart but library calls,
// which a kind makes only for the voices there are.

#include "modules/common/lanes.hpp"
#include "rovivev/module.hpp"

#include <array>
#include <cstddef>
#include <span>

namespace rovivev::modules::lanes {

template <class Kind> struct Voices {
    std::size_t count = 0;  // voices, 2 .. width
    std::size_t frames = 0; // frames in the run, at most Frames::max
    std::array<Kind*, width> m{};
    std::array<const module::VoiceRun*, width> run{};

    // Takes the call's voices; false where there are not 2 .. width of them,
    // the run is longer than Frames::max, or a voice has fewer than `ins`
    // inputs or no output.
    bool take(std::span<module::Module* const> voices, std::span<const module::VoiceRun> runs,
              std::size_t ins) {
        count = voices.size();
        if (count < 2 || count > width || runs.size() != count)
            return false;
        frames = runs[0].frames.count;
        if (frames > module::Frames::max)
            return false;
        for (std::size_t l = 0; l < width; ++l) {
            const std::size_t v = l < count ? l : 0;
            m[l] = static_cast<Kind*>(voices[v]);
            run[l] = &runs[v];
            if (run[l]->in.size() < ins || run[l]->out.empty())
                return false;
        }
        return true;
    }

    // fn(module) of each lane, a knob or a value made of knobs.
    template <class Fn> F knob(Fn fn) const {
        return make<F>([&](std::size_t l) { return fn(*m[l]); });
    }
    F input(std::size_t j, std::size_t f) const {
        return make<F>([&](std::size_t l) { return run[l]->in[j][f]; });
    }
    // The key of each lane's frame f.
    F pitch(std::size_t f) const {
        return make<F>([&](std::size_t l) { return run[l]->frames.pitches[f]; });
    }
    void output(std::size_t j, std::size_t f, F v) const {
        for (std::size_t l = 0; l < width; ++l)
            run[l]->out[j][f] = v[l];
    }
};

} // namespace rovivev::modules::lanes
