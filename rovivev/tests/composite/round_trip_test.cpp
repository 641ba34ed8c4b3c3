// Grouping modules and taking the new module apart again gives the patch back
// up to ids, places and names, and the three patches (before, grouped, taken
// apart) sound the same. Random patches of kinds that draw no random numbers
// (those are seeded by their place in the graph).

#include "rovivev/composite/editing.hpp"
#include "rovivev/composite/lookup.hpp"
#include "rovivev/graph/build.hpp"
#include "rovivev/patch/patch.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <set>
#include <tuple>

using namespace rovivev;
using composite::Endpoint;
using composite::Jack;
using composite::Pick;
using patch::CableSpec;
using patch::ModuleInst;
using patch::Patch;

namespace {

// A module kind by name, with the type id for those that are looked up by number.
struct Kind {
    const char* kind;
    std::optional<std::uint8_t> type;
};

// "kel/Out" is left out because `patch()` adds exactly one itself, at the end.
constexpr Kind kinds[] = {
    {"kel/VCO", {}},  {"kel/Ladder", {}}, {"kel/Mixer", {}}, {"kel/VCA", {}},
    {"kel/SVF", {}},  {"kel/Atten", {}},  {"kel/Slew", {}},  {"kel/Folder", {}},
    {"kel/Ring", {}}, {"FltLP", 87},      {"OscC", 9},       {"OscD", 96},
};

// Searches with an empty list of definitions, so it fits modules of catalogue kinds, not
// composites. The reference is to the shared spec, not a copy.
const spec::Spec& spec_of(const ModuleInst& m) {
    const spec::Spec* s = composite::spec_in({}, m);
    EXPECT_NE(s, nullptr) << m.kind;
    return *s;
}

// Draws a random patch, a selection in it and the exports to pick. The choices all come from one
// generator, so the order of calls is part of the result: adding a draw anywhere changes what
// later calls produce for the same seed. Standard distributions and shuffles differ between
// libraries, so a seed number names the same patch only within one of them.
class Maker {
public:
    explicit Maker(unsigned seed) : rng_(seed) {}

    // Uniform from 0 to n - 1. n must be at least 1, as 0 would wrap around to the largest size;
    // callers check for empty lists first.
    std::size_t below(std::size_t n) {
        return std::uniform_int_distribution<std::size_t>(0, n - 1)(rng_);
    }
    bool chance(double p) { return std::bernoulli_distribution(p)(rng_); }
    float amount() {
        // Powers of two, apart from the sign, so multiplying amounts along a chain of cables does
        // not round and the results can be compared exactly.
        static constexpr float amounts[] = {1.0f, 0.5f, 2.0f, -1.0f, 0.25f};
        return amounts[below(std::size(amounts))];
    }

    Patch patch() {
        Patch p;
        // Shuffled so that the order of ids differs from the order of modules, which exposes code
        // that mixes up the two.
        std::vector<std::uint32_t> ids(40);
        for (std::uint32_t i = 0; i < ids.size(); ++i)
            ids[i] = i + 1;
        std::shuffle(ids.begin(), ids.end(), rng_);
        // 4 to 9 modules, and the loop below runs once more for the output module, giving 5 to 10.
        const std::size_t n = 4 + below(6);
        for (std::size_t i = 0; i <= n; ++i) {
            ModuleInst m;
            m.id = ids[i];
            const Kind& k = i == n ? Kind{"kel/Out", {}} : kinds[below(std::size(kinds))];
            m.kind = k.kind;
            m.type_id = k.type;
            const spec::Spec& s = spec_of(m);
            for (const spec::ParamSpec& ps : s.params)
                m.params.push_back(
                    chance(0.5) ? ps.default_
                                : std::uniform_real_distribution<float>(ps.min, ps.max)(rng_));
            // A mode may have no choices; the count is then raised to 1 and the draw gives 0.
            for (const spec::ModeSpec& ms : s.modes)
                m.modes.push_back(
                    static_cast<std::uint8_t>(below(std::max<std::size_t>(ms.count, 1))));
            // Some modules stay without a place, so grouping has to cope with both.
            if (chance(0.7))
                m.set_place(static_cast<std::uint16_t>(below(300)),
                            static_cast<std::uint8_t>(below(20)));
            p.modules.push_back(std::move(m));
        }
        // Cables run from earlier modules to later ones; every input and knob
        // has at most one, so the order of summing never matters.
        for (std::size_t j = 1; j <= n; ++j) {
            const spec::Spec& to = spec_of(p.modules[j]);
            for (std::size_t q = 0; q < to.inputs.size(); ++q) {
                // The output module's inputs are not skipped by chance, which makes it likely that
                // there is something to hear.
                if (j != n && !chance(0.5))
                    continue;
                const std::size_t i = below(j);
                const spec::Spec& from = spec_of(p.modules[i]);
                CableSpec c;
                c.from = p.modules[i].id;
                c.to = p.modules[j].id;
                c.to_port = q;
                c.amount = amount();
                // Some cables tap the source's input jack instead of its output, the case that
                // makes taking apart hard.
                if (!from.inputs.empty() && chance(0.15)) {
                    c.from_input = true;
                    c.from_port = below(from.inputs.size());
                } else if (!from.outputs.empty()) {
                    c.from_port = below(from.outputs.size());
                } else {
                    // The source has no usable jack, so this input stays free.
                    continue;
                }
                p.cables.push_back(c);
            }
            // Knob cables come on top of the input cables, at most one per module, and also run
            // from earlier to later.
            if (!to.params.empty() && j != n && chance(0.3)) {
                const std::size_t i = below(j);
                const spec::Spec& from = spec_of(p.modules[i]);
                if (!from.outputs.empty())
                    p.cables.push_back(
                        CableSpec::to_knob(p.modules[i].id, below(from.outputs.size()),
                                           p.modules[j].id, below(to.params.size()), amount()));
            }
        }
        // Up to two morph or knob assignments. k serves as the number in both lists, so no number
        // is used twice, and below(n) keeps them off the output module.
        for (std::size_t k = 0; k < 2; ++k) {
            const ModuleInst& m = p.modules[below(n)];
            const spec::Spec& s = spec_of(m);
            if (s.params.empty())
                continue;
            if (chance(0.5))
                p.morphs.push_back({k, m.id, below(s.params.size()), 0.0f, 1.0f});
            else
                p.knobs.push_back({static_cast<std::uint8_t>(k),
                                   patch::ParamRef::module(m.id, below(s.params.size()))});
        }
        return p;
    }

    // About half of the modules, in patch order and at least one. The output module can be among
    // them, and the selection can be the whole patch.
    std::vector<std::uint32_t> selection(const Patch& p) {
        std::vector<std::uint32_t> sel;
        for (const ModuleInst& m : p.modules)
            if (chance(0.5))
                sel.push_back(m.id);
        if (sel.empty())
            sel.push_back(p.modules[below(p.modules.size())].id);
        return sel;
    }

    // Everything on the boundary, and a few more knobs, modes and outputs.
    std::vector<Pick> picks(const Patch& p, const std::vector<std::uint32_t>& sel) {
        composite::Boundary b = p.boundary(sel);
        std::vector<Pick> picks;
        using K = Endpoint::Kind;
        // The typed name can fall on several inputs at once, so names may clash when the
        // definition is made.
        for (const Jack& j : b.inputs)
            picks.push_back({{K::Input, j.module, j.port},
                             chance(0.2) ? "typed" : std::optional<std::string>()});
        for (const Jack& j : b.outputs)
            picks.push_back({{K::Output, j.module, j.port}, {}});
        for (const Jack& j : b.knobs)
            picks.push_back({{K::Knob, j.module, j.port}, {}});
        // These extras are not checked against the boundary picks, so the same jack can be picked
        // twice.
        for (std::uint32_t id : sel) {
            const spec::Spec& s = spec_of(*p.find(id));
            if (!s.params.empty() && chance(0.3))
                picks.push_back({{K::Knob, id, below(s.params.size())}, {}});
            if (!s.modes.empty() && chance(0.5))
                picks.push_back({{K::Mode, id, below(s.modes.size())}, {}});
            if (!s.outputs.empty() && chance(0.3))
                picks.push_back({{K::Output, id, below(s.outputs.size())}, {}});
        }
        // The exports then follow no order that the grouping code could rely on.
        std::shuffle(picks.begin(), picks.end(), rng_);
        return picks;
    }

private:
    std::mt19937 rng_;
};

using CableKey = std::tuple<std::uint32_t, std::uint64_t, bool, std::uint32_t, std::uint64_t,
                            std::optional<std::uint64_t>, float>;

// The cables with ids mapped, in a fixed order; with `resolve`, cables taken at
// input jacks are first traced to the outputs feeding them, as the engine does.
std::multiset<CableKey> cables_of(const Patch& p, const std::map<std::uint32_t, std::uint32_t>& ids,
                                  bool resolve) {
    // Ids missing from the map stay as they are, so an empty map leaves a patch unchanged.
    auto id = [&](std::uint32_t x) {
        auto it = ids.find(x);
        return it == ids.end() ? x : it->second;
    };
    // Cable order does not count, but the number of equal cables does.
    std::multiset<CableKey> out;
    for (const CableSpec& c : p.cables) {
        std::vector<std::tuple<std::uint32_t, std::uint64_t, bool, float>> sources;
        if (!resolve || !c.from_input) {
            sources.push_back({c.from, c.from_port, c.from_input, c.amount});
        } else {
            // Walks backwards from the tapped jack: cables from outputs become sources, and cables
            // that are taps themselves put their own jack on the list. A tap that nothing feeds
            // ends with no sources and drops out of the comparison.
            std::vector<std::tuple<Jack, float>> work{{Jack{c.from, c.from_port}, c.amount}};
            std::vector<Jack> seen;
            while (!work.empty()) {
                auto [jack, a] = work.back();
                work.pop_back();
                // A jack is followed once, which also ends the walk if taps form a ring.
                if (std::find(seen.begin(), seen.end(), jack) != seen.end())
                    continue;
                seen.push_back(jack);
                for (const CableSpec& f : p.cables)
                    if (!f.to_param && f.to == jack.module && f.to_port == jack.port) {
                        // The limit applies at each step, so the order counts: 2, 2, 2 and then
                        // 0.5 gives 4, 4 and 2, whereas multiplying first would give 4.
                        float product = std::clamp(f.amount * a, -4.0f, 4.0f);
                        if (f.from_input)
                            work.push_back({Jack{f.from, f.from_port}, product});
                        else
                            sources.push_back({f.from, f.from_port, false, product});
                    }
            }
        }
        for (auto [from, port, tapped, amount] : sources)
            out.insert({id(from), port, tapped, id(c.to), c.to_port, c.to_param, amount});
    }
    return out;
}

// The modules by (mapped) id without their ids, places and names.
std::map<std::uint32_t, ModuleInst> modules_of(const Patch& p,
                                               const std::map<std::uint32_t, std::uint32_t>& ids) {
    std::map<std::uint32_t, ModuleInst> out;
    // Takes copies, since the fields that grouping may change are blanked before the comparison.
    // The id moves to the map key.
    for (ModuleInst m : p.modules) {
        auto it = ids.find(m.id);
        std::uint32_t id = it == ids.end() ? m.id : it->second;
        m.id = 0;
        m.pos.reset();
        m.x.reset();
        m.name.clear();
        out.emplace(id, std::move(m));
    }
    return out;
}

// Builds a fresh graph, so each call starts from the same state, and returns 4 blocks of 256
// frames, channel after channel within a block. Several blocks are needed to notice state that is
// not carried from one to the next.
std::vector<float> render(const Patch& p) {
    std::vector<std::string> warnings;
    graph::Graph g = graph::build_area(p, patch::Area::voice, warnings, 48000.0f);
    constexpr std::size_t frames = 256;
    std::vector<float> all;
    for (int block = 0; block < 4; ++block) {
        graph::ChannelBuffers out(frames);
        g.process_from(nullptr, 0, frames, out);
        for (const std::vector<float>& ch : out.channels)
            all.insert(all.end(), ch.begin(), ch.begin() + frames);
    }
    return all;
}

} // namespace

// Each seed gives one patch that is grouped and taken apart again. Structure is compared first,
// with ids mapped back, and then the sound.
TEST(GroupRoundTrip, TakingApartUndoesGrouping) {
    for (unsigned seed = 1; seed <= 200; ++seed) {
        Maker make(seed);
        const Patch original = make.patch();
        const std::vector<std::uint32_t> sel = make.selection(original);
        const std::vector<Pick> picks = make.picks(original, sel);

        // Each stage works on its own copy, because the three patches are rendered side by side at
        // the end.
        Patch grouped = original;
        composite::CompositeDef def =
            grouped.define_named("Group", "custom", sel, picks, grouped.active_variation);
        auto instance = grouped.group(def, sel);
        ASSERT_TRUE(instance) << "seed " << seed << ": " << instance.error();
        Patch apart = grouped;
        auto made = apart.take_apart(*instance);
        ASSERT_TRUE(made) << "seed " << seed;
        // The new module was the definition's one user, so nothing may be left behind.
        EXPECT_TRUE(apart.composites.empty()) << "seed " << seed;

        // New ids back to the originals: the selected modules in patch order.
        std::map<std::uint32_t, std::uint32_t> back;
        std::size_t k = 0;
        bool taps_leave = false;
        // With modules 7, 3, 9 of which 3 and 9 are selected, and new ids 41 and 42, this maps 41
        // to 3 and 42 to 9. The order of the selection plays no part.
        for (const ModuleInst& m : original.modules)
            if (std::find(sel.begin(), sel.end(), m.id) != sel.end())
                back[(*made)[k++]] = m.id;
        ASSERT_EQ(k, made->size()) << "seed " << seed;
        auto inside = [&](std::uint32_t id) {
            return std::find(sel.begin(), sel.end(), id) != sel.end();
        };
        // Tracing hides whether a cable was a tap, so it is switched on just for patches with a
        // tap that leaves the group. In the others the cables must match jack for jack.
        for (const CableSpec& c : original.cables)
            taps_leave |= c.from_input && inside(c.from) && !inside(c.to);

        EXPECT_EQ(modules_of(apart, back), modules_of(original, {})) << "seed " << seed;
        // A cable taken at an inner input and leading out comes back as a cable
        // from what fed that input.
        EXPECT_EQ(cables_of(apart, back, taps_leave), cables_of(original, {}, taps_leave))
            << "seed " << seed;
        std::vector<patch::MorphSpec> morphs = apart.morphs;
        // Morphs refer to modules by id. Those outside the selection kept theirs and are not in
        // the map.
        for (patch::MorphSpec& m : morphs)
            if (back.contains(m.module))
                m.module = back[m.module];
        EXPECT_EQ(morphs, original.morphs) << "seed " << seed;
        std::vector<patch::KnobAssign> knobs = apart.knobs;
        for (patch::KnobAssign& a : knobs)
            if (auto* r = std::get_if<patch::ParamRef::Module>(&a.target.target);
                r && back.contains(r->module))
                r->module = back[r->module];
        EXPECT_EQ(knobs, original.knobs) << "seed " << seed;

        // Samples are compared without tolerance, so grouping may not even change the rounding,
        // for instance by summing in another order.
        const std::vector<float> sound = render(original);
        EXPECT_EQ(render(grouped), sound) << "seed " << seed;
        EXPECT_EQ(render(apart), sound) << "seed " << seed;
    }
}
