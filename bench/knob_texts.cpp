// The knob texts the editor rebuilds every frame: every knob of a 60-module
// legacy patch, and an exported knob of a composite two levels deep (which
// builds a scratch patch per level on every call).
#include "kelplugin/editor/values.hpp"

#include "rovivev/patch/patch.hpp"
#include "rovivev/spec/table.hpp"

#include <benchmark/benchmark.h>

namespace {

using rovivev::composite::CompositeDef;
using rovivev::patch::ModuleInst;
using rovivev::patch::Patch;

// 60 legacy modules, taking the legacy kinds of the built-in table in turn.
Patch legacy_patch() {
    Patch p;
    std::vector<const rovivev::spec::Spec*> kinds;
    for (const rovivev::spec::Spec* s : rovivev::spec::built_in_table())
        if (s->legacy)
            kinds.push_back(s);
    for (std::size_t i = 0; i < 60; ++i)
        p.add_module(*kinds[(i * 7) % kinds.size()], rovivev::patch::Area::voice, 0,
                     static_cast<std::uint8_t>(i), "m");
    return p;
}

void BM_LegacyPatchKnobTexts(benchmark::State& state) {
    const Patch p = legacy_patch();
    std::size_t knobs = 0;
    for (auto _ : state) {
        knobs = 0;
        for (const ModuleInst& m : p.modules) {
            const rovivev::spec::Spec* spec = p.spec_of(m);
            for (std::size_t k = 0; k < spec->params.size(); ++k) {
                std::string s = kelplugin::editor::values::value_text(m, p, 0, k, spec->params[k],
                                                                      *p.param(0, m.id, k));
                benchmark::DoNotOptimize(s);
                ++knobs;
            }
        }
    }
    state.counters["knobs"] = static_cast<double>(knobs);
}
BENCHMARK(BM_LegacyPatchKnobTexts);

void BM_NestedCompositeKnobText(benchmark::State& state) {
    CompositeDef voice;
    voice.name = "Voice";
    voice.modules = {ModuleInst{.kind = "OscA", .id = 7, .type_id = 97}};
    voice.outputs = {{"Out", {7, 0}}};
    voice.params = {{"Pitch", 7, 0}, {"Fine", 7, 1}};
    CompositeDef outer;
    outer.name = "Outer";
    outer.modules = {ModuleInst{.kind = "composite/Voice", .id = 3}};
    outer.composites = {voice};
    outer.outputs = {{"Out", {3, 0}}};
    outer.params = {{"Tune", 3, 0}, {"Fine", 3, 1}};
    Patch p;
    p.composites = {outer};
    p.modules = {ModuleInst{.kind = "composite/Outer", .id = 1, .params = {76, 70}}};
    const ModuleInst& m = p.modules[0];
    const rovivev::spec::ParamSpec& knob = p.spec_of(m)->params[0];
    for (auto _ : state) {
        std::string s = kelplugin::editor::values::value_text(m, p, 0, 0, knob, 76.0f);
        benchmark::DoNotOptimize(s);
    }
}
BENCHMARK(BM_NestedCompositeKnobText);

} // namespace
