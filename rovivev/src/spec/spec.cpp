/*
 * Converts knob values and keeps permanent copies of specs. ParamSpec::to_real turns a stored
 * value into the module's value, while position and value_at translate between a value and knob
 * travel from 0 to 1. keep_text and keep_forever copy texts and arrays into one process-wide
 * Keeper under its lock, so the views they return stay valid for the rest of the run.
 */
#include "rovivev/spec/spec.hpp"

#include <cmath>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_set>
#include <vector>

namespace rovivev::spec {

namespace {

float clamp01(float p) {
    if (!(p > 0.0f))
        return 0.0f; // also NaN
    return p < 1.0f ? p : 1.0f;
}

} // namespace

bool ParamSpec::exponential_taper() const {
    // The taper works with the ratio max / min and its logarithm, so min must be above 0. Whatever
    // fails this test is treated as linear by position and value_at.
    return mapping.kind == Mapping::Kind::direct && scaling == Scaling::exponential && 0.0f < min &&
           min < max;
}

float ParamSpec::to_real(float v) const {
    if (mapping.kind == Mapping::Kind::direct)
        return v;
    // NaN passes through the clamp unchanged, as it does through every later step.
    if (v < min)
        v = min;
    if (v > max)
        v = max;
    if (scaling == Scaling::stepped)
        v = std::round(v);
    switch (mapping.kind) {
    case Mapping::Kind::plain:
    case Mapping::Kind::legacy:
    case Mapping::Kind::direct:
        return v;
    case Mapping::Kind::range: {
        float span = max - min;
        if (!(span > 0.0f))
            return mapping.a;
        // Maps min to a and max to b: with min 0, max 4, a 10 and b 20, v = 1 gives 1 * 10 / 4 +
        // 10 = 12.5.
        return (v - min) * (mapping.b - mapping.a) / span + mapping.a;
    }
    case Mapping::Kind::pitch:
        // v = a gives b, and each 12 steps above it double the result.
        return std::exp2((v - mapping.a) / 12.0f) * mapping.b;
    case Mapping::Kind::fraction:
        // Divides by 128, so 64 gives 0.5; the top value 127 would give only 0.992 and is
        // therefore set to 1.
        return v >= 127.0f ? 1.0f : v * 0.0078125f;
    }
    return v;
}

float ParamSpec::position(float v) const {
    // fmax keeps the logarithm at 0 or above and turns NaN into min. For 20 to 20000, v = 200
    // gives log 10 / log 1000 = 1/3.
    if (exponential_taper())
        return clamp01(std::log(std::fmax(v, min) / min) / std::log(max / min));
    if (max > min)
        return clamp01((v - min) / (max - min));
    return 0.0f;
}

float ParamSpec::value_at(float p) const {
    if (exponential_taper())
        return min * std::pow(max / min, p);
    return p * (max - min) + min;
}

std::uint8_t Spec::scale() const {
    if (legacy)
        return 0;
    return kind.starts_with("custom/") ? 2 : 1;
}

bool Spec::hidden(std::size_t knob) const {
    for (const PortSpec& in : inputs) {
        // The depth's presence is tested first, since knob index 0 is a valid depth too. Only
        // depth knobs are hidden, not the knob that receives a retired input's cables.
        if (in.retired && in.retired->depth && *in.retired->depth == knob)
            return true;
        if (in.depth && *in.depth == knob)
            return true;
    }
    return false;
}

namespace {

// Owns the arrays that its own spec member points into, so an entry must stay where it was built.
struct KeptSpec {
    std::vector<PortSpec> inputs;
    std::vector<PortSpec> outputs;
    std::vector<ParamSpec> params;
    std::vector<ModeSpec> modes;
    std::deque<std::vector<std::string_view>> choices;
    Spec spec;
};

// The containers are chosen for stable addresses: set nodes survive rehashing, and a deque's
// emplace_back moves no existing element.
struct Keeper {
    std::mutex lock;
    std::unordered_set<std::string> texts;
    std::deque<KeptSpec> specs;

    // The caller must hold lock. Equal texts share one stored copy.
    std::string_view text(std::string_view t) { return *texts.emplace(t).first; }
};

Keeper& keeper() {
    // Never destroyed: specs must outlive every static that refers to them.
    static Keeper* k = new Keeper;
    return *k;
}

std::vector<PortSpec> copy_ports(Keeper& k, std::span<const PortSpec> ports) {
    std::vector<PortSpec> out(ports.begin(), ports.end());
    for (PortSpec& p : out)
        p.name = k.text(p.name);
    return out;
}

} // namespace

std::string_view keep_text(std::string_view text) {
    Keeper& k = keeper();
    std::lock_guard guard(k.lock);
    return k.text(text);
}

const Spec& keep_forever(const Spec& spec) {
    Keeper& k = keeper();
    std::lock_guard guard(k.lock);
    KeptSpec& kept = k.specs.emplace_back();
    kept.inputs = copy_ports(k, spec.inputs);
    kept.outputs = copy_ports(k, spec.outputs);
    kept.params.assign(spec.params.begin(), spec.params.end());
    for (ParamSpec& p : kept.params) {
        p.name = k.text(p.name);
        p.unit = k.text(p.unit);
        std::vector<std::string_view>& labels = kept.choices.emplace_back();
        for (std::string_view c : p.choices)
            labels.push_back(k.text(c));
        // The view is taken only after the last push_back, which could still have moved the
        // labels.
        p.choices = labels;
    }
    kept.modes.assign(spec.modes.begin(), spec.modes.end());
    for (ModeSpec& m : kept.modes)
        m.name = k.text(m.name);
    // This copies the caller's views along with the plain fields, so the lines below must redirect
    // each view to kept storage.
    kept.spec = spec;
    kept.spec.kind = k.text(spec.kind);
    kept.spec.category = k.text(spec.category);
    kept.spec.inputs = kept.inputs;
    kept.spec.outputs = kept.outputs;
    kept.spec.params = kept.params;
    kept.spec.modes = kept.modes;
    return kept.spec;
}

} // namespace rovivev::spec
