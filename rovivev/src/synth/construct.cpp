#include "rovivev/synth.hpp"

#include "rovivev/composite/flatten.hpp"
#include "rovivev/graph/build.hpp"
#include "rovivev/manifest.hpp"
#include "rovivev/numeric.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <unordered_map>
#include <unordered_set>

namespace rovivev {

namespace {

using patch::Area;

// The seed of module j of voice i: voices and modules all differ.
std::uint32_t voice_seed(std::size_t voice, std::size_t module) {
    return static_cast<std::uint32_t>(
        graph::fmix64(((static_cast<std::uint64_t>(voice) + 1) << 32) | module));
}

// The stored knob values of every placed module, in patch order: one per slot.
std::vector<float> slot_values(const Synth& s, const patch::Patch& p) {
    std::vector<float> values;
    values.reserve(s.slot_targets.size());
    for (const patch::ModuleInst& m : p.modules)
        if (s.place(m.id))
            values.insert(values.end(), m.params.begin(), m.params.end());
    return values;
}

std::vector<MorphTarget> morph_targets_of(const Synth& s, const patch::Patch& p) {
    std::vector<MorphTarget> targets;
    for (const patch::MorphSpec& morph : p.morphs) {
        // Dials beyond the macro dials cannot be turned; their morphs are not played.
        if (morph.knob >= Synth::max_dials)
            continue;
        auto where = s.place(morph.module);
        if (!where)
            continue;
        KnobPlace place{where->area, where->index, static_cast<std::size_t>(morph.param)};
        auto it = std::find_if(targets.begin(), targets.end(), [&](const MorphTarget& t) {
            return t.place.area == place.area && t.place.module == place.module &&
                   t.place.knob == place.knob;
        });
        if (it == targets.end()) {
            MorphTarget t;
            t.place = place;
            t.base = morph.min;
            if (auto slot = s.slots.find(ParamKey{morph.module, morph.param});
                slot != s.slots.end())
                t.slot = slot->second;
            targets.push_back(std::move(t));
            it = targets.end() - 1;
        }
        it->contributions.push_back({static_cast<std::size_t>(morph.knob), morph.max - morph.min});
    }
    return targets;
}

// A variation's entry for a knob its module holds no value for plays in no
// variation: the knob plays its kind's default in every one, as the editor
// shows it. The entries go before the values are padded below, which would
// otherwise bring them to life in the variations other than the active one.
void drop_unstored_entries(patch::Patch& p) {
    if (p.variations.empty())
        return;
    // A later module with the same id stands for it, as when a variation is
    // selected.
    std::unordered_map<std::uint32_t, const patch::ModuleInst*> module;
    for (const patch::ModuleInst& m : p.modules)
        module.insert_or_assign(m.id, &m);
    for (patch::Variation& v : p.variations)
        std::erase_if(v.params, [&](const patch::ParamValue& e) {
            auto it = module.find(e.module);
            return it != module.end() && !it->second->stores(e.param);
        });
}

graph::Graph& graph_of(Synth& s, Area area) {
    return area == Area::fx && s.fx ? *s.fx : s.voices[0].graph;
}

std::string mib(std::uint64_t bytes) {
    return std::to_string(bytes / (1u << 20) + (bytes % (1u << 20) != 0)) + " MiB";
}

// How a warning names a module.
std::string named(const patch::ModuleInst& m) {
    return (m.area == Area::fx ? "FX area: " : "") + (m.name.empty() ? m.kind : m.name);
}

// The modules whose factories tell the memory one holds (Faust scripts) are
// taken in the patch's order while all of them together stay within the
// total, one for each of the `voices` in the voice area; the others are left
// out, each with a warning.
std::unordered_set<std::uint32_t> past_the_total(const patch::Patch& p, std::size_t voices,
                                                 std::vector<std::string>& warnings) {
    const std::uint64_t total = external::memory_total();
    std::uint64_t taken = 0;
    std::unordered_set<std::uint32_t> left_out;
    for (const patch::ModuleInst& m : p.modules) {
        const auto factory = m.type_id ? nullptr : external::get(m.kind);
        const std::uint64_t one = factory ? factory->module_memory() : 0;
        if (one == 0)
            continue;
        const std::uint64_t count = m.area == Area::voice ? voices : 1;
        const std::uint64_t needs = one > std::numeric_limits<std::uint64_t>::max() / count
                                        ? std::numeric_limits<std::uint64_t>::max()
                                        : one * count;
        if (needs <= total - taken) {
            taken += needs;
            continue;
        }
        left_out.insert(m.id);
        warnings.push_back(named(m) + ": left out: it would take " + mib(needs) +
                           (count > 1
                                ? " (one instance for each of " + std::to_string(count) + " voices)"
                                : std::string()) +
                           ", more than the " + mib(total - taken) + " left of the " + mib(total) +
                           " that the Faust modules of a patch may take together");
    }
    return left_out;
}

// The modules some voices have and others don't (one couldn't have its
// memory in every voice).
std::unordered_set<std::uint32_t> uneven(const std::vector<Voice>& voices) {
    std::unordered_set<std::uint32_t> out;
    const auto& first = voices.front().graph.ids;
    for (const Voice& v : voices) {
        for (const auto& [id, index] : v.graph.ids)
            if (!first.contains(id))
                out.insert(id);
        for (const auto& [id, index] : first)
            if (!v.graph.ids.contains(id))
                out.insert(id);
    }
    return out;
}

} // namespace

std::optional<Synth::Placement> Synth::place(std::uint32_t id) const {
    if (voices.empty())
        return std::nullopt;
    if (auto i = voices[0].graph.index_of(id))
        return Placement{Area::voice, *i};
    if (fx)
        if (auto i = fx->index_of(id))
            return Placement{Area::fx, *i};
    return std::nullopt;
}

Result<Synth, std::string> Synth::build(patch::Patch source, std::size_t pool,
                                        std::size_t max_frames, float rate) {
    if (!std::isfinite(rate) || !(rate > 0.0f))
        return fail("the sample rate must be a finite positive number, not " +
                    std::to_string(rate));

    Synth s;
    s.rate = rate;

    drop_unstored_entries(source);

    // 1. Composites.
    std::unordered_map<composite::Jack, composite::Jack, composite::JackHash> knob_map;
    if (composite::has_instances(source)) {
        composite::Flat flat = composite::flatten_in(source, s.warnings, 0);
        s.patch = std::move(flat.patch);
        knob_map = std::move(flat.knob_map);
    } else {
        s.patch = std::move(source);
    }
    const patch::Patch& p = s.patch;

    // 2. Voices. Every voice holds the same modules: one that a voice
    // couldn't make (short of memory) is left out of all of them.
    const std::size_t n = std::max<std::size_t>(pool, 1);
    std::unordered_set<std::uint32_t> left_out = past_the_total(p, n, s.warnings);
    for (;;) {
        s.voices.clear();
        s.voices.reserve(n);
        std::vector<std::string> first;
        for (std::size_t i = 0; i < n; ++i) {
            std::vector<std::string> dropped;
            Voice v{graph::build_area(p, Area::voice, i == 0 ? first : dropped, rate, left_out)};
            for (std::size_t j = 0; j < v.graph.modules.size(); ++j)
                v.graph.modules[j]->seed(voice_seed(i, j));
            s.voices.push_back(std::move(v));
        }
        const std::unordered_set<std::uint32_t> missing = uneven(s.voices);
        if (missing.empty()) {
            s.warnings.insert(s.warnings.end(), first.begin(), first.end());
            break;
        }
        for (const patch::ModuleInst& m : p.modules)
            if (missing.contains(m.id) && left_out.insert(m.id).second)
                s.warnings.push_back(named(m) +
                                     ": not enough memory for it in every voice — left out");
    }

    // 3. Effects.
    if (std::any_of(p.modules.begin(), p.modules.end(),
                    [](const patch::ModuleInst& m) { return m.area == Area::fx; }))
        s.fx.emplace(graph::build_area(p, Area::fx, s.warnings, rate, left_out));

    // 4. Parameter slots. A value the patch leaves out plays as its kind's
    // default (so the graphs were built); stored here as well, every knob has
    // a slot to take a live edit.
    for (patch::ModuleInst& m : s.patch.modules) {
        auto where = s.place(m.id);
        if (!where)
            continue;
        const spec::Spec& spec = *graph_of(s, where->area).specs[where->index];
        for (std::size_t k = m.params.size(); k < spec.params.size(); ++k)
            m.params.push_back(spec.params[k].default_);
    }
    for (const patch::ModuleInst& m : p.modules) {
        auto where = s.place(m.id);
        if (!where)
            continue;
        for (std::size_t k = 0; k < m.params.size(); ++k) {
            s.slots.insert_or_assign(ParamKey{m.id, k}, s.slot_targets.size());
            s.slot_targets.push_back({where->area, where->index, k});
        }
    }

    // 5. Knobs whose live position the editor is shown.
    Lights::Layout layout;
    for (const patch::ModuleInst& m : p.modules) {
        auto where = s.place(m.id);
        if (!where)
            continue;
        graph::Graph& g = graph_of(s, where->area);
        graph::KnobPositions kp = g.knob_positions(where->index);
        for (std::size_t k = 0; k < g.specs[where->index]->params.size(); ++k) {
            if (!kp.reports(k) || layout.knob_at.count(ParamKey{m.id, k}) != 0)
                continue;
            layout.knob_at.emplace(ParamKey{m.id, k}, s.knob_table.size());
            s.knob_table.push_back({where->area, where->index, k});
        }
    }

    // 6. Exported knobs of composites reach the inner knobs.
    for (const auto& [outer, inner] : knob_map) {
        const ParamKey from{outer.module, outer.port};
        const ParamKey to{inner.module, inner.port};
        if (auto slot = s.slots.find(to); slot != s.slots.end())
            s.slots.insert_or_assign(from, slot->second);
        if (auto k = layout.knob_at.find(to); k != layout.knob_at.end())
            layout.knob_at.insert_or_assign(from, k->second);
    }

    // 7. Variations.
    const std::size_t m = std::max<std::size_t>(p.variations.size(), 1);
    const std::size_t active = p.active_variation < m ? p.active_variation : 0;
    s.variations.resize(m);
    for (std::size_t v = 0; v < m; ++v) {
        VariationState& state = s.variations[v];
        if (v == active) {
            state.values = slot_values(s, p);
            state.morph_targets = morph_targets_of(s, p);
        } else {
            patch::Patch copy = p;
            copy.select_variation(v);
            state.values = slot_values(s, copy);
            state.morph_targets = morph_targets_of(s, copy);
        }
        state.settings =
            v < p.variations.size() ? p.variations[v].settings : patch::PatchSettings{};
    }

    // 8. Dials.
    std::size_t dial_count = 0;
    for (const VariationState& state : s.variations)
        for (const MorphTarget& t : state.morph_targets)
            for (const Contribution& c : t.contributions)
                dial_count = std::max(dial_count, c.dial + 1);
    for (std::size_t v = 0; v < m; ++v) {
        std::vector<float>& d = s.variations[v].dials;
        d.assign(dial_count, 0.0f);
        if (v >= p.variations.size())
            continue;
        const std::vector<float>& stored = p.variations[v].dials;
        for (std::size_t i = 0; i < dial_count && i < stored.size(); ++i)
            d[i] = std::clamp(std::isnan(stored[i]) ? 0.0f : stored[i], 0.0f, 1.0f);
    }

    // 9. The active variation plays.
    s.variation = active;
    std::swap(s.morph_targets, s.variations[active].morph_targets);
    s.dials = s.variations[active].dials;
    s.settings = s.variations[active].settings;

    // 10. Buffers.
    const std::size_t frames = std::max<std::size_t>(max_frames, 1);
    s.inputs = graph::ChannelBuffers(frames);
    s.mix = graph::ChannelBuffers(frames);
    s.fx_out = graph::ChannelBuffers(frames);
    s.voice_buffers.reserve(n);
    for (std::size_t i = 0; i < n; ++i)
        s.voice_buffers.emplace_back(chunk_frames);
    s.busy_voices.reserve(n);
    s.busy_graphs.reserve(n);
    s.midi_out.reserve(midi_capacity);
    s.held.reserve(held_capacity);

    // 11. Light tables.
    std::unordered_set<std::uint32_t> listed;
    std::size_t largest = 0;
    for (const patch::ModuleInst& inst : p.modules) {
        auto where = s.place(inst.id);
        if (!where || !listed.insert(inst.id).second)
            continue;
        graph::Graph& g = graph_of(s, where->area);
        module::Module& mod = *g.modules[where->index];
        if (mod.view() != 0) {
            layout.view_at.emplace(inst.id, s.view_table.size());
            s.view_table.push_back({where->area, where->index});
        }
        if (mod.may_stop()) {
            layout.stoppable.push_back({inst.id, graph::noted_name(inst)});
            s.stop_table.push_back({where->area, where->index});
        }
        std::size_t lights = mod.n_lights();
        if (lights == 0)
            lights = g.lights_of[where->index].size();
        if (lights > 0) {
            layout.light_at.emplace(inst.id, Lights::Range{layout.lights, lights});
            s.light_table.push_back({where->index, layout.lights, where->area, lights});
            layout.lights += lights;
            largest = std::max(largest, lights);
        }
        std::size_t outputs = std::min(mod.n_out(), g.outputs_of(where->index).size());
        if (outputs > 0) {
            layout.output_at.emplace(inst.id, Lights::Range{layout.outputs, outputs});
            s.output_table.push_back({where->index, layout.outputs, where->area, outputs});
            layout.outputs += outputs;
        }
    }
    layout.views = s.view_table.size();
    layout.voices = n;
    layout.knobs = s.knob_table.size();
    s.lights = std::make_shared<Lights>(std::move(layout));
    s.light_scratch.assign(largest, 0.0f);

    // 12. Clock, keys and controllers keep their start values.

    // 13. Morphs, voice mode and settings.
    for (std::size_t i = 0; i < s.morph_targets.size(); ++i)
        s.apply_morph_target(i);
    VoiceMode vm = s.patch_voice_mode();
    s.voice_mode = vm.mode;
    s.set_voice_mode(vm.mode, vm.count);
    s.apply_settings();

    // 14. Warm-up: 50 ms of every idle voice, so the first block starts quietly.
    // The transport stands still meanwhile: clocks that follow it would
    // otherwise tick here and again when the first block starts it from 0, and
    // a sequencer would start one step late with its first gate cut short.
    std::uint64_t remaining = numeric::sat_cast<std::uint64_t>(static_cast<double>(rate) * 0.05);
    const std::size_t length = s.mix.channels[0].size();
    for (Voice& v : s.voices)
        v.graph.ctx.running = false;
    while (remaining > 0) {
        std::size_t chunk = static_cast<std::size_t>(std::min<std::uint64_t>(remaining, length));
        for (Voice& v : s.voices) {
            s.mix.clear(chunk);
            v.graph.process_from(nullptr, 0, chunk, s.mix);
        }
        remaining -= chunk;
    }
    s.mix.clear(length);
    for (Voice& v : s.voices) {
        v.graph.midi_out.clear();
        v.graph.ctx.running = true;
    }

    return s;
}

} // namespace rovivev
