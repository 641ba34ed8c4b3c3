// Evaluation in blocks of frames: one step over every frame of a block, then
// the next step. Each module still sees its inputs, knobs and context of each
// sample in turn, so the samples equal those of evaluation one sample at a time.

#include "rovivev/graph/graph.hpp"

#include "graph/advance.hpp"
#include "graph/fixed_kinds.hpp"
#include "graph/knob_mods.hpp"
#include "modules/custom/env.hpp"
#include "modules/custom/filter.hpp"
#include "modules/custom/io.hpp"
#include "modules/custom/level.hpp"
#include "modules/custom/mix.hpp"
#include "modules/custom/modulation.hpp"
#include "modules/custom/osc.hpp"

#include <algorithm>
#include <array>
#include <cmath>

namespace rovivev::graph {

template <class Kind, std::size_t Ins, std::size_t Outs>
void Graph::run_frames(const Step& s, std::size_t n) {
    constexpr std::size_t k = block_frames;
    Kind* m = static_cast<Kind*>(modules[s.module].get());
    const float* ins = block_ins_.data() + s.in_begin * k;
    float* outs = block_outs_.data() + s.out_begin * k;
    for (std::size_t f = 0; f < n; ++f) {
        if (s.has_knob_mods)
            apply_knob_mods(s.module, s.fixed, block_outs_.data() + f, k);
        std::array<float, std::max<std::size_t>(Ins, 1)> in{};
        for (std::size_t j = 0; j < Ins; ++j)
            in[j] = ins[j * k + f];
        std::array<float, std::max<std::size_t>(Outs, 1)> out{};
        m->tick(std::span<const float>(in.data(), Ins), std::span<float>(out.data(), Outs), ctx);
        for (std::size_t j = 0; j < Outs; ++j)
            outs[j * k + f] = out[j];
    }
}

void Graph::run_block_step(const Step& s, std::size_t n) {
    constexpr std::size_t k = block_frames;
    // The step's inputs: their normals, then what the cables add, frame by frame.
    for (std::uint32_t slot = s.in_begin; slot < s.in_end; ++slot)
        std::fill_n(block_ins_.data() + slot * k, n, normals[slot]);
    for (std::uint32_t i = s.gather_begin; i < s.gather_end; ++i) {
        const Gather g = gathers[i];
        float* to = block_ins_.data() + g.in_slot * k;
        const float* from = block_outs_.data() + g.out_slot * k;
        for (std::size_t f = 0; f < n; ++f)
            to[f] += from[f] * g.gain + g.offset;
    }
    namespace c = modules::custom;
    switch (static_cast<Fixed>(s.fixed)) {
    case Fixed::keyboard: {
        // The only kind here that reads the gate, which may change in a block.
        const float gate = ctx.gate;
        c::io::Keyboard* m = static_cast<c::io::Keyboard*>(modules[s.module].get());
        float* outs = block_outs_.data() + s.out_begin * k;
        for (std::size_t f = 0; f < n; ++f) {
            ctx.gate = block_gates_[f];
            std::array<float, 3> out{};
            m->tick({}, out, ctx);
            for (std::size_t j = 0; j < out.size(); ++j)
                outs[j * k + f] = out[j];
        }
        ctx.gate = gate;
        break;
    }
    case Fixed::osc_a:
        run_frames<c::osc::OscA, 2, 1>(s, n);
        break;
    case Fixed::mix2:
        run_frames<c::mix::Mix2, 2, 1>(s, n);
        break;
    case Fixed::flt_ladder:
        run_frames<c::filter::FltLadder, 2, 1>(s, n);
        break;
    case Fixed::env_adsr:
        run_frames<c::env::EnvADSR, 1, 1>(s, n);
        break;
    case Fixed::lfo_a:
        run_frames<c::modulation::LfoA, 1, 1>(s, n);
        break;
    case Fixed::lev_mult:
        run_frames<c::level::LevMult, 2, 1>(s, n);
        break;
    case Fixed::out2:
        run_frames<c::io::Out2, 2, 0>(s, n);
        break;
    default:
        // Not reached: every kind evaluated in blocks is one of the above.
        break;
    }
}

float Graph::process_blocks(const ChannelBuffers* in, std::size_t from, std::size_t frames,
                            ChannelBuffers& out) {
    constexpr std::size_t k = block_frames;
    beat_step_ = static_cast<double>(ctx.dt) * ctx.tempo / 60.0;
    float peak = 0.0f;
    std::uint32_t mask = 0;
    for (std::size_t start = 0; start < frames; start += k) {
        const std::size_t n = std::min(k, frames - start);
        for (std::size_t f = 0; f < n; ++f) {
            advance_context(start + f, in, from);
            block_gates_[f] = ctx.gate;
            count_sample();
        }
        for (const Step& s : steps)
            run_block_step(s, n);

        // Every output module is a stereo output: what it adds to channels 0
        // and 1 is its two inputs.
        for (std::size_t f = 0; f < n; ++f) {
            float frame[2] = {0.0f, 0.0f};
            for (std::size_t m : output_modules) {
                frame[0] += block_ins_[in_start[m] * k + f];
                frame[1] += block_ins_[(in_start[m] + 1) * k + f];
            }
            for (std::size_t j = 0; j < 2; ++j) {
                const float v = frame[j];
                if (v == 0.0f)
                    continue;
                mask |= 1u << j;
                // Nothing that is not a number leaves the graph.
                if (!std::isfinite(v))
                    continue;
                out.channels[j][start + f] += v;
                const float a = std::fabs(v);
                peak = a > peak ? a : peak;
            }
        }
        // The slots keep the last sample, as evaluation one sample at a time leaves them.
        if (start + n == frames) {
            for (std::size_t slot = 0; slot < in_values.size(); ++slot)
                in_values[slot] = block_ins_[slot * k + n - 1];
            for (std::size_t slot = 0; slot < out_values.size(); ++slot)
                out_values[slot] = block_outs_[slot * k + n - 1];
        }
    }
    channel_mask = mask;
    return peak;
}

} // namespace rovivev::graph
