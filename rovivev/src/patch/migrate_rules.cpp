/*
 * Rewrites one list of modules and its cables so that it no longer leans on renamed kinds, retired
 * inputs or depth knobs away from their defaults. Cables at a retired input are moved to its feed
 * or onto the knob it used to drive, with the amount converted to that knob's scale. Depth knobs
 * go back to their defaults while the cables take over the difference. Knob values are read from
 * the active variation first, then from the module, then from the spec. Amounts computed for knobs
 * and inputs pass through limit_amount, so they stay within -4..4.
 */
#include "patch/migrate_rules.hpp"

#include "rovivev/composite/lookup.hpp"

#include <algorithm>
#include <cmath>
#include <optional>
#include <unordered_map>

namespace rovivev::patch::rules {

namespace {

constexpr float ln2 = 0.6931472f;

// Modules by id (the first module with an id wins) with their specs.
class Modules {
public:
    // Holds a reference to the list and remembers positions and specs, so the list must outlive
    // this object and must not be resized or have its ids or kinds changed meanwhile. emplace
    // leaves an existing entry alone, which is why the first of two equal ids wins.
    Modules(const std::vector<ModuleInst>& modules, std::span<const composite::CompositeDef> defs)
        : modules_(modules), defs_(defs), specs_(modules.size(), nullptr),
          looked_(modules.size(), false) {
        index_.reserve(modules.size());
        for (std::size_t i = 0; i < modules.size(); ++i)
            index_.emplace(modules[i].id, i);
    }

    std::optional<std::size_t> find(std::uint32_t id) const {
        auto it = index_.find(id);
        if (it == index_.end())
            return std::nullopt;
        return it->second;
    }

    // A null spec is a valid remembered answer, so looked_ tells "not looked up yet" from "looked
    // up and not found".
    const spec::Spec* spec(std::size_t i) {
        if (!looked_[i]) {
            specs_[i] = composite::spec_in(defs_, modules_[i]);
            looked_[i] = true;
        }
        return specs_[i];
    }

private:
    const std::vector<ModuleInst>& modules_;
    std::span<const composite::CompositeDef> defs_;
    std::vector<const spec::Spec*> specs_;
    std::vector<bool> looked_;
    std::unordered_map<std::uint32_t, std::size_t> index_;
};

struct KnobKey {
    std::uint32_t module;
    std::uint64_t param;
    bool operator==(const KnobKey&) const = default;
};

struct KnobKeyHash {
    std::size_t operator()(const KnobKey& k) const {
        return std::hash<std::uint64_t>()(k.param * 0x9E3779B97F4A7C15ull ^ k.module);
    }
};

// The active variation's values by (module, knob); the first entry counts.
class VariationValues {
public:
    explicit VariationValues(const Variation* v) : variation_(v) {}

    // The index is built at the first lookup and not refreshed, so later changes to the variation
    // go unnoticed. Without a variation nothing is found and callers fall back to the module's
    // value.
    std::optional<float> find(std::uint32_t id, std::uint64_t k) {
        if (variation_ == nullptr)
            return std::nullopt;
        if (!built_) {
            for (const ParamValue& p : variation_->params)
                index_.emplace(KnobKey{p.module, p.param}, p.value);
            built_ = true;
        }
        auto it = index_.find(KnobKey{id, k});
        return it == index_.end() ? std::nullopt : std::optional<float>(it->second);
    }

private:
    const Variation* variation_;
    bool built_ = false;
    std::unordered_map<KnobKey, float, KnobKeyHash> index_;
};

// The value of knob k in force: the active variation's, the stored one, or the
// spec's default (a knob the module holds no value for plays its default in
// every variation).
std::optional<float> present(const ModuleInst& m, const spec::Spec& s, std::uint64_t k,
                             VariationValues& active) {
    if (m.stores(k)) {
        if (auto v = active.find(m.id, k))
            return v;
        return m.params[k];
    }
    if (k < s.params.size())
        return s.params[k].default_;
    return std::nullopt;
}

// Finds the port if the module exists, has a spec, and the port is in range and retired; otherwise
// returns null. The position and spec are handed out only on success, and either pointer may be
// null when the caller has no use for it.
const spec::PortSpec* retired_input(Modules& mods, const std::vector<ModuleInst>& modules,
                                    std::uint32_t id, std::uint64_t port, std::size_t* at,
                                    const spec::Spec** spec) {
    auto i = mods.find(id);
    if (!i)
        return nullptr;
    const spec::Spec* s = mods.spec(*i);
    if (s == nullptr || port >= s->inputs.size() || !s->inputs[port].retired)
        return nullptr;
    (void)modules;
    if (at)
        *at = *i;
    if (spec)
        *spec = s;
    return &s->inputs[port];
}

// How much one unit of a retired input's amount moves its knob.
float multiplier(const ModuleInst& m, const spec::Spec& s, const spec::Retired& r,
                 VariationValues& active) {
    // A depth knob that has no value in force leaves the factor at 1. r.knob is used as an index
    // without a check here, so the caller must have compared it with the number of params.
    float depth = 1.0f;
    if (r.depth) {
        if (auto v = present(m, s, *r.depth, active))
            depth = *v;
    }
    const spec::ParamSpec& p = s.params[r.knob];
    // Written as a negation so that a not-a-number range is turned away along with an empty or
    // reversed one, before anything is divided by it.
    if (!(p.max - p.min > 0.0f))
        return 0.0f;
    float c = present(m, s, r.knob, active).value_or(p.default_);
    c = std::clamp(c, p.min, p.max);
    float f = r.rate.amount;
    bool octaves = r.rate.law == spec::Rate::Law::octaves;
    float y = 0.0f;
    // On an exponential knob from 20 to 20480, ten octaves, a rate of 1 octave gives ln 2 / ln
    // 1024 = 0.1, and times 10 a multiplier of 1 at depth 1. On a linear knob from 0 to 10 with a
    // plain rate of 1 and depth 0.5 it is 0.5 * 0.1 * 10 = 0.5.
    if (p.exponential_taper())
        y = octaves ? f * ln2 / std::log(p.max / p.min) : f / (std::log(p.max / p.min) * c);
    else
        y = octaves ? f * ln2 * std::fabs(c) / (p.max - p.min) : f / (p.max - p.min);
    return limit_amount(depth * y * 10.0f);
}

} // namespace

float limit_amount(float a) {
    // std::clamp hands not-a-number back unchanged, since its comparisons are all false, so this
    // case is taken first.
    if (std::isnan(a))
        return 0.0f;
    return std::clamp(a, -4.0f, 4.0f);
}

void rename_compiled(std::vector<ModuleInst>& modules) {
    const composite::Catalogue& cat = composite::catalogue();
    for (ModuleInst& m : modules)
        if (auto k = cat.renamed(m.kind))
            m.kind = std::string(*k);
}

// Works in two passes: taps on retired inputs are first re-aimed at the source, while the cables
// feeding those inputs still exist to be followed; then the feeding cables themselves move onto
// the knobs.
void retire_inputs(std::vector<ModuleInst>& modules, std::vector<CableSpec>& cables,
                   const Scope& scope) {
    if (cables.empty())
        return;
    Modules mods(modules, scope.defs);

    // Cables that tap a retired input take the signal from what feeds it.
    const std::size_t n = cables.size();
    // Each scan settles one tap, and a re-aimed tap may land on another retired input and be
    // followed further by a later scan. The count is capped because inputs that feed each other in
    // a ring would otherwise be followed for ever.
    for (std::size_t scan = 0; scan < n && !cables.empty(); ++scan) {
        auto q = std::find_if(cables.begin(), cables.end(), [&](const CableSpec& c) {
            return c.from_input &&
                   retired_input(mods, modules, c.from, c.from_port, nullptr, nullptr) != nullptr;
        });
        if (q == cables.end())
            break;
        auto feed = std::find_if(cables.begin(), cables.end(), [&](const CableSpec& c) {
            return !c.to_param && c.to == q->from && c.to_port == q->from_port;
        });
        if (feed != cables.end()) {
            CableSpec src = *feed;
            q->from = src.from;
            q->from_port = src.from_port;
            q->from_input = src.from_input;
        } else {
            // Nothing feeds the input, so the tap carries no signal and goes. The erase
            // invalidates iterators, which is why each scan searches afresh.
            cables.erase(q);
        }
    }

    // Cables into a retired input move onto its knob.
    VariationValues active(scope.active);
    std::vector<CableSpec> out;
    out.reserve(cables.size());
    for (const CableSpec& c : cables) {
        std::size_t at = 0;
        const spec::Spec* s = nullptr;
        const spec::PortSpec* port =
            c.to_param ? nullptr : retired_input(mods, modules, c.to, c.to_port, &at, &s);
        // A knob number outside the spec keeps the cable as it is, since multiplier would read
        // past the params.
        if (port == nullptr || port->retired->knob >= s->params.size()) {
            out.push_back(c);
            continue;
        }
        const spec::Retired& r = *port->retired;
        float v = multiplier(modules[at], *s, r, active);
        // An amount of 0.5 with a multiplier of 1.5 becomes 0.75.
        float a = limit_amount(c.amount * v);
        // Two cables from one source may end on the same knob, for instance through two retired
        // inputs. They are merged by adding: 0.75 and 0.75 give 1.5. The search covers the cables
        // already passed, including one that drove the knob directly.
        auto same = std::find_if(out.begin(), out.end(), [&](const CableSpec& o) {
            return o.from == c.from && o.from_port == c.from_port && o.from_input == c.from_input &&
                   o.to == c.to && o.to_param == std::optional<std::uint64_t>(r.knob);
        });
        if (same != out.end()) {
            same->amount = limit_amount(same->amount + a);
            continue;
        }
        CableSpec k = c;
        k.to_param = r.knob;
        k.to_port = knob_port;
        k.amount = a;
        out.push_back(k);
    }
    cables = std::move(out);
}

// Sets depth knobs to their defaults and scales the cables by the ratio instead. With a default of
// 1 and a knob at 0.5, a cable into the input goes from 2 to 1, and a tap on that input from 1 to
// 2.
void retire_depths(std::vector<ModuleInst>& modules, std::vector<CableSpec>& cables,
                   const Scope& scope) {
    struct Reset {
        std::size_t module;
        std::uint64_t knob;
        float value;
    };
    std::vector<Reset> resets;
    VariationValues active(scope.active);
    auto exported = [&](std::uint32_t id, std::uint64_t port) {
        for (const composite::Input& in : scope.exported)
            for (const composite::Jack& j : in.to)
                if (j.module == id && j.port == port)
                    return true;
        return false;
    };
    for (std::size_t mi = 0; mi < modules.size(); ++mi) {
        const ModuleInst& m = modules[mi];
        const spec::Spec* s = composite::spec_in(scope.defs, m);
        if (s == nullptr)
            continue;
        for (std::size_t i = 0; i < s->inputs.size(); ++i) {
            const spec::PortSpec& in = s->inputs[i];
            // An exported input is also fed from outside the definition, where these cables can't
            // be scaled, so its knob stays as it is.
            if (!in.depth || *in.depth >= s->params.size() || exported(m.id, i))
                continue;
            std::uint64_t d = *in.depth;
            float def = s->params[d].default_;
            // The ratio below divides by the default.
            if (def == 0.0f)
                continue;
            // A knob without a value of its own stands at its default.
            float w = m.stores(d) ? active.find(m.id, d).value_or(m.params[d]) : def;
            if (w == def)
                continue;
            float q = w / def;
            auto taps = [&](const CableSpec& c) {
                return c.from_input && c.from == m.id && c.from_port == i;
            };
            // Checked before any cable changes, so an input is converted whole or left alone. A
            // tap of 3 at ratio 0.5 would need 6, beyond the limit of 4, and clamping it would
            // alter the signal.
            bool refuse = std::any_of(cables.begin(), cables.end(), [&](const CableSpec& c) {
                return taps(c) && (q == 0.0f || !(std::fabs(c.amount / q) <= 4.0f));
            });
            if (refuse)
                continue;
            for (CableSpec& c : cables) {
                if (taps(c))
                    c.amount = c.amount / q;
                else if (!c.to_param && c.to == m.id && c.to_port == i)
                    c.amount = limit_amount(c.amount * q);
            }
            // Only noted for now: a second input with the same depth knob must still read the old
            // value, or it would see the default and skip its cables.
            resets.push_back({mi, d, def});
        }
    }
    if (resets.empty())
        return;
    // Later resets of the same knob win, as if applied one after another.
    std::unordered_map<KnobKey, float, KnobKeyHash> reset_to;
    // Variations refer to modules by id, so the resets are gathered under ids as well as applied
    // by position.
    for (const Reset& r : resets) {
        reset_to[KnobKey{modules[r.module].id, r.knob}] = r.value;
        std::vector<float>& params = modules[r.module].params;
        if (r.knob < params.size())
            params[r.knob] = r.value;
    }
    if (scope.variations != nullptr)
        for (Variation& v : *scope.variations)
            for (ParamValue& p : v.params)
                if (auto it = reset_to.find(KnobKey{p.module, p.param}); it != reset_to.end())
                    p.value = it->second;
}

} // namespace rovivev::patch::rules
