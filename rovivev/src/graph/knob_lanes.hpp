#pragma once

// The knobs that cables drive in one step of several voices, worked side by
// side: the positions are summed and limited in vector lanes, and only a voice
// whose position moved works out its knob's value, as Graph::apply_knob_mods()
// does for one voice.

#include "rovivev/graph/graph.hpp"

#include "graph/knob_mods.hpp"
#include "modules/common/lanes.hpp"

#include <array>
#include <cstddef>
#include <span>

namespace rovivev::graph {

class KnobLanes {
public:
    static constexpr std::size_t max_records = 4;
    static constexpr std::size_t max_sources = 4;
    using F = modules::lanes::F;
    using I = modules::lanes::I;
    static constexpr std::size_t width = modules::lanes::width;

    // Module `module[l]` of graph `graphs[l]` for each lane, `count` of them
    // real voices and the rest repeating lane 0; `outs[l]` the graph's block
    // of output frames, a source's frames read from outs[l] + its block_at.
    // False when the voices' records differ in shape or go beyond the limits
    // above.
    bool prepare(const std::array<Graph*, width>& graphs,
                 const std::array<std::size_t, width>& module,
                 const std::array<const float*, width>& outs, std::size_t count) {
        count_ = count;
        const Graph& first = *graphs[0];
        const std::size_t m0 = module[0];
        records_ = first.knob_mod_start[m0 + 1] - first.knob_mod_start[m0];
        if (records_ > max_records)
            return false;
        for (std::size_t l = 0; l < width; ++l) {
            Graph& g = *graphs[l];
            const std::size_t m = module[l];
            const std::uint32_t start = g.knob_mod_start[m];
            if (g.knob_mod_start[m + 1] - start != records_)
                return false;
            for (std::size_t r = 0; r < records_; ++r) {
                KnobMod& mod = g.knob_mods[start + r];
                const KnobMod& like = first.knob_mods[first.knob_mod_start[m0] + r];
                const std::size_t sources = mod.sources_end - mod.sources_begin;
                if (mod.knob != like.knob || sources != like.sources_end - like.sources_begin ||
                    sources > max_sources)
                    return false;
                Record& rec = records[r];
                rec.mods[l] = &mod;
                rec.sources = sources;
                rec.base[l] = g.positions[g.position_start[m] + mod.knob];
                rec.last[l] = mod.last;
                for (std::size_t s = 0; s < sources; ++s) {
                    const KnobSource& src = g.knob_sources[mod.sources_begin + s];
                    rec.factor[s][l] = src.factor;
                    rec.from[s][l] = outs[l] + src.block_at;
                }
            }
        }
        return true;
    }

    // The knobs at frame f: set(lane, knob, value) for each that moved; true
    // when any did.
    template <class Set> bool apply(std::size_t f, Set set) {
        namespace lanes = modules::lanes;
        bool any = false;
        for (std::size_t r = 0; r < records_; ++r) {
            Record& rec = records[r];
            F sum = lanes::splat(0.0f);
            for (std::size_t s = 0; s < rec.sources; ++s) {
                const auto& from = rec.from[s];
                sum += rec.factor[s] *
                       modules::lanes::make<F>([&](std::size_t l) { return from[l][f]; });
            }
            // clamp_or(): a signal that is not a number leaves the knob where the patch put it.
            const F v = rec.base + sum;
            F x = lanes::select(v < 0.0f, lanes::splat(0.0f),
                                lanes::select(v > 1.0f, lanes::splat(1.0f), v));
            const I nan = v != v;
            if (lanes::any(nan))
                x = lanes::select(nan, rec.base, x);
            const I moved = ~(x == rec.last);
            if (!lanes::any(moved))
                continue;
            any = true;
            rec.last = x;
            for (std::size_t l = 0; l < count_; ++l) {
                if (moved[l] == 0)
                    continue;
                KnobMod& mod = *rec.mods[l];
                mod.last = x[l];
                set(l, mod.knob, driven_value(mod, x[l]));
            }
        }
        return any;
    }

private:
    struct Record {
        std::array<KnobMod*, width> mods{};
        std::size_t sources = 0;
        F base{};
        F last{};
        std::array<F, max_sources> factor{};
        std::array<std::array<const float*, width>, max_sources> from{};
    };
    std::array<Record, max_records> records{};
    std::size_t records_ = 0;
    std::size_t count_ = 0;
};

} // namespace rovivev::graph
