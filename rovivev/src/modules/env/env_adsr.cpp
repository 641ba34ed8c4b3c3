#include "modules/env/env_adsr.hpp"

#include "modules/common/legacy_signal.hpp"
#include "modules/common/same_bits.hpp"
#include "modules/common/time_law.hpp"
#include "modules/env/output.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>

namespace rovivev::modules::env::env_adsr {

void EnvAdsr::prepare(float rate) {
    attack_curve_ = common::curve(shape_, common::knob_samples(attack_, rate));
    decay_curve_ = common::fall_curve(shape_, common::knob_samples(decay_, rate));
    release_curve_ = common::fall_curve(shape_, common::knob_samples(release_, rate));
    prepared_rate_ = rate;
}

void EnvAdsr::tick(std::span<const float> in, std::span<float> out, const Context& ctx) {
    if (!(prepared_rate_ == ctx.rate))
        prepare(ctx.rate);

    switch (gate_.step(effective_gate(in[1], keyboard_gate_, ctx))) {
    case Edge::trigger:
        if (reset_on_trigger_)
            level_ = 0.0;
        stage_ = attack;
        break;
    case Edge::release:
        stage_ = release;
        break;
    case Edge::none:
        break;
    }

    switch (stage_) {
    case attack:
        level_ = std::max(level_ * attack_curve_.m + attack_curve_.a, 0.0);
        if (level_ >= 1.0) {
            level_ = 1.0;
            stage_ = decay;
        }
        break;
    case decay:
        level_ = std::max((level_ - sustain_) * decay_curve_.m + decay_curve_.a, 0.0) + sustain_;
        break;
    case release:
        level_ = std::max(level_ * release_curve_.m + release_curve_.a, 0.0);
        break;
    case idle:
        break;
    }

    const double g = common::legacy_clamp(in[2] * 4.0f) * level_;
    const float e = static_cast<float>(shaped(out_type_, g, sustain_) * 0.25);
    out[0] = e;
    out[1] = audio_out(e, in[0]);
}

// The level's step in every stage is one expression, max((level - c) x m + a, 0) + plus,
// each stage's own step bit for bit: in the decay c and plus are the sustain
// level; elsewhere c is 0, whose subtraction leaves every value as it is, and
// plus is 0 too, which leaves every value but -0 as it is: the max gives -0
// only for a -0 sum, and a sum with an a other than -0 is never -0 (an a of -0
// gets a plus of -0). In idle (m 1, a 0) the level is 0 from reset on, which
// the step keeps.
template <std::size_t N> struct EnvAdsr::Run {
    std::array<EnvAdsr*, N> m{}; // lanes beyond the voices repeat the first
    std::size_t n = 0;
    std::array<std::uint64_t, N> edges{}; // a bit for each frame whose gate changed
    std::array<double, N> level{}, c{}, mul{}, add{}, plus{};
    std::array<Stage, N> stage{};
    std::array<GateEdge, N> gate{};
    std::array<std::array<double, module::Frames::max>, N> levels;

    void load(std::size_t v) {
        const EnvAdsr& e = *m[v];
        c[v] = 0.0;
        switch (stage[v]) {
        case attack:
            mul[v] = e.attack_curve_.m;
            add[v] = e.attack_curve_.a;
            break;
        case decay:
            c[v] = plus[v] = e.sustain_;
            mul[v] = e.decay_curve_.m;
            add[v] = e.decay_curve_.a;
            break;
        case release:
            mul[v] = e.release_curve_.m;
            add[v] = e.release_curve_.a;
            break;
        case idle:
            mul[v] = 1.0;
            add[v] = 0.0;
            break;
        }
        if (stage[v] != decay)
            plus[v] = std::signbit(add[v]) && add[v] == 0.0 ? -0.0 : 0.0;
    }

    explicit Run(const std::array<EnvAdsr*, N>& modules, std::size_t frames)
        : m(modules), n(frames) {
        for (std::size_t v = 0; v < N; ++v) {
            level[v] = m[v]->level_;
            stage[v] = m[v]->stage_;
            gate[v] = m[v]->gate_;
            load(v);
        }
    }

    bool attacking() const {
        bool any = false;
        for (std::size_t v = 0; v < N; ++v)
            any |= stage[v] == attack;
        return any;
    }

    // The gate changes on lane v at the frame about to be worked.
    void edge(std::size_t v) {
        switch (gate[v].step(!gate[v].was_on)) {
        case Edge::trigger:
            if (m[v]->reset_on_trigger_)
                level[v] = 0.0;
            stage[v] = attack;
            break;
        case Edge::release:
            stage[v] = release;
            break;
        case Edge::none:
            break;
        }
        load(v);
    }

    // Whether some lane's step must add its a. An a of +0 may be left out
    // where plus is not -0: the sum only turns a -0 into +0, and the max and
    // the plus then give the same level from either; the chain is one
    // addition shorter.
    bool adds() const {
        bool any = false;
        for (std::size_t v = 0; v < N; ++v)
            any |= std::bit_cast<std::uint64_t>(add[v]) != 0 ||
                   std::bit_cast<std::uint64_t>(plus[v]) == std::bit_cast<std::uint64_t>(-0.0);
        return any;
    }

    // Frames from f up to end or the end of a lane's attack, with the level l;
    // the frame after the last one done.
    template <bool Adds>
    std::size_t frames(std::size_t f, std::size_t end, std::array<double, N>& l) {
        const bool rising = attacking();
        for (; f < end; ++f) {
            std::array<double, N> next;
            for (std::size_t v = 0; v < N; ++v) {
                double y = (l[v] - c[v]) * mul[v];
                if constexpr (Adds)
                    y = y + add[v];
                next[v] = (y < 0.0 ? 0.0 : y) + plus[v];
            }
            bool ended = false;
            if (rising) {
                for (std::size_t v = 0; v < N; ++v)
                    if (stage[v] == attack && next[v] >= 1.0) {
                        next[v] = 1.0;
                        stage[v] = decay;
                        load(v);
                        ended = true;
                    }
            } else {
                // A level that one step leaves as it is stays so while nothing changes.
                bool same = true;
                for (std::size_t v = 0; v < N; ++v)
                    same &=
                        std::bit_cast<std::uint64_t>(next[v]) == std::bit_cast<std::uint64_t>(l[v]);
                if (same) {
                    for (std::size_t v = 0; v < N; ++v)
                        std::fill(levels[v].begin() + f, levels[v].begin() + end, l[v]);
                    return end;
                }
            }
            for (std::size_t v = 0; v < N; ++v)
                levels[v][f] = next[v];
            l = next;
            if (ended)
                return f + 1;
        }
        return f;
    }

    // Frames from f up to end, where no gate changes but perhaps at f.
    void steps(std::size_t f, std::size_t end) {
        std::array<double, N> l = level;
        while (f < end)
            f = adds() ? frames<true>(f, end, l) : frames<false>(f, end, l);
        level = l;
    }

    void run() {
        std::uint64_t any = 0;
        for (std::uint64_t e : edges)
            any |= e;
        std::size_t f = 0;
        while (f < n) {
            if ((any >> f & 1) != 0)
                for (std::size_t v = 0; v < N; ++v)
                    if ((edges[v] >> f & 1) != 0)
                        edge(v);
            const std::uint64_t later = f + 1 < 64 ? any >> (f + 1) : 0;
            const std::size_t end =
                later == 0 ? n : f + 1 + static_cast<std::size_t>(std::countr_zero(later));
            steps(f, end);
            f = end;
        }
    }

    // Back into the first `count` lanes' modules.
    void store(std::size_t count) const {
        for (std::size_t v = 0; v < count; ++v) {
            m[v]->level_ = level[v];
            m[v]->stage_ = stage[v];
            m[v]->gate_ = gate[v];
        }
    }
};

std::uint64_t EnvAdsr::gate_edges(const float* gate_in, std::span<const float> key_gates,
                                  std::size_t n) const {
    const bool keyboard = keyboard_gate_;
    const bool was = gate_.was_on;
    // effective_gate() without its branches, so that the loop vectorises.
    auto on = [&](std::size_t f) {
        return (gate_in[f] > 0.0f) | (keyboard & (key_gates[f] > 0.5f));
    };
    unsigned differ = 0;
    for (std::size_t f = 0; f < n; ++f)
        differ |= static_cast<unsigned>(on(f) != was);
    if (differ == 0)
        return 0;
    std::uint64_t edges = 0;
    bool before = was;
    for (std::size_t f = 0; f < n; ++f) {
        const bool now = on(f);
        edges |= static_cast<std::uint64_t>(now != before) << f;
        before = now;
    }
    return edges;
}

namespace {

// Passes each of one type, so that each vectorises. The AM input is most
// often a steady level (unplugged): its gain is then worked out once.
template <unsigned OutType>
void outputs(const double* levels, const float* audio, const float* am, float* env,
             float* audio_out_, std::size_t n, double sustain) {
    if (common::same_bits(am, n)) {
        const double gain = common::legacy_clamp(am[0] * 4.0f);
        for (std::size_t f = 0; f < n; ++f)
            env[f] = static_cast<float>(shaped(OutType, gain * levels[f], sustain) * 0.25);
    } else {
        std::array<float, module::Frames::max> gain;
        for (std::size_t f = 0; f < n; ++f)
            gain[f] = common::legacy_clamp(am[f] * 4.0f);
        for (std::size_t f = 0; f < n; ++f)
            env[f] = static_cast<float>(shaped(OutType, gain[f] * levels[f], sustain) * 0.25);
    }
    for (std::size_t f = 0; f < n; ++f)
        audio_out_[f] = audio_out(env[f], audio[f]);
}

} // namespace

void EnvAdsr::write_outputs(const double* levels, std::span<const float* const> in,
                            std::span<float* const> out, std::size_t n) const {
    if (n == 0)
        return;
    auto run = [&]<unsigned OutType>() {
        outputs<OutType>(levels, in[0], in[2], out[0], out[1], n, sustain_);
    };
    switch (out_type_) {
    case 1:
        return run.template operator()<1>();
    case 2:
        return run.template operator()<2>();
    case 3:
        return run.template operator()<3>();
    case 4:
        return run.template operator()<4>();
    case 5:
        return run.template operator()<5>();
    default:
        return run.template operator()<0>();
    }
}

void EnvAdsr::tick_frames(std::span<const float* const> in, std::span<float* const> out,
                          const module::Frames& frames, const Context& ctx) {
    if (!(prepared_rate_ == ctx.rate))
        prepare(ctx.rate);
    Run<1> r({this}, frames.count);
    r.edges[0] = gate_edges(in[1], frames.gates, frames.count);
    r.run();
    r.store(1);
    write_outputs(r.levels[0].data(), in, out, frames.count);
}

bool EnvAdsr::tick_voices(std::span<Module* const> voices, std::span<const module::VoiceRun> runs) {
    constexpr std::size_t width = 4;
    const std::size_t count = voices.size();
    if (count > width)
        return false;
    std::array<EnvAdsr*, width> m{};
    for (std::size_t v = 0; v < width; ++v) {
        const std::size_t real = v < count ? v : 0;
        m[v] = static_cast<EnvAdsr*>(voices[real]);
        if (!(m[v]->prepared_rate_ == runs[real].ctx->rate))
            m[v]->prepare(runs[real].ctx->rate);
    }
    const std::size_t n = runs[0].frames.count;
    Run<width> r(m, n);
    for (std::size_t v = 0; v < count; ++v)
        r.edges[v] = m[v]->gate_edges(runs[v].in[1], runs[v].frames.gates, n);
    for (std::size_t v = count; v < width; ++v)
        r.edges[v] = r.edges[0];
    r.run();
    r.store(count);
    for (std::size_t v = 0; v < count; ++v)
        m[v]->write_outputs(r.levels[v].data(), runs[v].in, runs[v].out, n);
    return true;
}

void EnvAdsr::set_param(std::size_t knob, float value) {
    switch (knob) {
    case 0:
        shape_ = static_cast<std::uint8_t>(std::min(common::selector(value), 3u));
        break;
    case 1:
        attack_ = value;
        break;
    case 2:
        decay_ = value;
        break;
    case 3:
        sustain_ = value;
        break;
    case 4:
        release_ = value;
        break;
    case 5:
        out_type_ = static_cast<std::uint8_t>(std::min(common::selector(value), 5u));
        break;
    case 6:
        keyboard_gate_ = common::switched_on(value);
        break;
    case 7:
        reset_on_trigger_ = common::switched_on(value);
        break;
    default:
        return;
    }
    prepared_rate_ = 0.0f;
}

void EnvAdsr::reset() {
    stage_ = idle;
    level_ = 0.0;
    gate_.was_on = false;
}

} // namespace rovivev::modules::env::env_adsr
