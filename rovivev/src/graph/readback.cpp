/*
 * Reads back where a module's knobs stand and what its lights show. knob_positions collects base
 * positions, knob modulations and one move per connected modulating input; position() adds them up
 * later, when a knob is asked for. lights lets a module write its own values, or else derives them
 * from its inputs, outputs and meters.
 */
#include "rovivev/graph/graph.hpp"

#include "graph/clamp.hpp"

#include <cmath>

namespace rovivev::graph {

namespace {

// 0..1; NaN stays NaN (no position known yet).
float clamp01(float v) {
    return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v);
}

} // namespace

// A modulation entry's last value takes the place of the base position; without one, the base
// counts only if some move names the knob, and otherwise the result is nullopt. Base 0.5 with
// moves 0.3 and 0.4 sums to 1.2 and is clamped to 1.
std::optional<float> KnobPositions::position(std::size_t knob) const {
    float moved = 0.0f;
    bool any = false;
    for (std::size_t i = 0; i < count_; ++i)
        if (moves_[i].knob == knob) {
            moved += moves_[i].delta;
            any = true;
        }
    for (const KnobMod& mod : mods_)
        if (mod.knob == knob)
            return clamp01(mod.last + moved);
    if (any && knob < base_.size())
        return clamp01(base_[knob] + moved);
    return std::nullopt;
}

// The result borrows positions and knob_mods through spans, so it must not outlive them or a
// reallocation of either.
KnobPositions Graph::knob_positions(std::size_t m) {
    KnobPositions result;
    if (m >= modules.size())
        return result;
    const spec::Spec& spec = *specs[m];
    result.base_ = std::span<const float>(positions).subspan(position_start[m], spec.params.size());
    result.mods_ = std::span<const KnobMod>(knob_mods).subspan(
        knob_mod_start[m], knob_mod_start[m + 1] - knob_mod_start[m]);

    std::span<const bool> flags(connected.get() + connected_start[m],
                                connected_start[m + 1] - connected_start[m]);
    auto is_connected = [&](std::size_t i) { return i < flags.size() && flags[i]; };
    std::span<float> ins = inputs_of(m);

    for (const KnobInput& k : knob_inputs[m]) {
        // Once the fixed array is full, further moves are dropped.
        if (!is_connected(k.input) || result.count_ >= KnobPositions::capacity)
            continue;
        float v = k.input < ins.size() ? ins[k.input] : 0.0f;
        result.moves_[result.count_++] = {k.knob, v * k.factor};
    }
    auto sink = [&](std::size_t knob, std::size_t input, float amount) {
        if (knob >= spec.params.size() || !is_connected(input) ||
            result.count_ >= KnobPositions::capacity)
            return;
        const spec::ParamSpec& p = spec.params[knob];
        // Written as a negation so that a NaN bound is rejected along with an empty range, which
        // would divide by zero below.
        if (!(p.min < p.max))
            return;
        // Turns an amount in the parameter's units into a fraction of its range: 5 on a range of 0
        // to 20 moves the knob by 0.25.
        float delta = std::isfinite(amount) ? amount / (p.max - p.min) : 0.0f;
        result.moves_[result.count_++] = {knob, delta};
    };
    modules[m]->knob_moves(ins, ctx, sink);
    return result;
}

void Graph::lights(std::size_t m, std::span<float> values) {
    if (m >= modules.size())
        return;
    if (modules[m]->n_lights() != 0) {
        modules[m]->lights(values);
        return;
    }
    std::span<const LightDesc> descs = lights_of[m];
    std::span<float> ins = inputs_of(m);
    std::span<float> outs = outputs_of(m);
    auto input = [&](std::size_t a) { return a < ins.size() ? ins[a] : 0.0f; };
    auto output = [&](std::size_t a) { return a < outs.size() ? outs[a] : 0.0f; };
    // Advances only on meter descriptors, so meter_values must follow their order.
    std::size_t meter = meter_start[m];
    for (std::size_t i = 0; i < descs.size() && i < values.size(); ++i) {
        const LightDesc& d = descs[i];
        switch (d.kind) {
        case LightDesc::output_led:
            values[i] = output(d.a) > 0.0f ? 1.0f : 0.0f;
            break;
        case LightDesc::input_led:
            values[i] = input(d.a) > 0.0f ? 1.0f : 0.0f;
            break;
        case LightDesc::output_level:
            values[i] = clamp_or(4.0f * output(d.a), 0.0f, 1.0f, 0.0f);
            break;
        case LightDesc::output_meter:
        case LightDesc::input_meter: {
            float v = meter < meter_values.size() ? meter_values[meter] : 0.0f;
            ++meter;
            // Maps -48 dB to 0 and 0 dB to 1: v = 0.1 is -20 dB and gives 28 / 48, about 0.58. The
            // test keeps zero and negatives out of the logarithm.
            values[i] = v > 0.0f
                            ? clamp_or((20.0f * std::log10(v) + 48.0f) / 48.0f, 0.0f, 1.0f, 0.0f)
                            : 0.0f;
            break;
        }
        case LightDesc::step_led: {
            float x = input(d.a);
            float s = (x > 0.0f ? x : 0.0f) / d.scale;
            s = d.rounding ? std::round(s) : std::floor(s);
            // The negation also sends NaN to the last step, 7.
            if (!(s <= 7.0f))
                s = 7.0f;
            values[i] = s == static_cast<float>(d.b) ? 1.0f : 0.0f;
            break;
        }
        default:
            break;
        }
    }
}

} // namespace rovivev::graph
