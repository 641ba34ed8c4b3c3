// Edits of the patch view on a 300-module patch (each an undo snapshot, the
// operation and keep_edit's JSON), a knob gesture, following a published
// patch, and reading a 50-module clip.
#include "kelplugin/editor/patch/clipboard.hpp"
#include "kelplugin/editor/patch/view.hpp"

#include "rovivev/spec/table.hpp"

#include <benchmark/benchmark.h>

namespace {

using kelplugin::editor::patch::Action;
using kelplugin::editor::patch::PatchView;
using rovivev::patch::Patch;

// 300 modules of the built-in kinds with jacks, 10 a column, each fed by the one
// above it.
Patch big_patch(std::size_t count) {
    std::vector<const rovivev::spec::Spec*> kinds;
    for (const rovivev::spec::Spec* s : rovivev::spec::built_in_table())
        if (!s->inputs.empty() && !s->outputs.empty())
            kinds.push_back(s);
    Patch p;
    for (std::size_t i = 0; i < count; ++i) {
        std::uint32_t id = p.add_module(*kinds[(i * 7) % kinds.size()], rovivev::patch::Area::voice,
                                        static_cast<std::uint16_t>(i / 10 * 17),
                                        static_cast<std::uint8_t>(i % 10 * 6), "m");
        if (i % 10 != 0) {
            rovivev::patch::CableSpec c;
            c.from = id - 1;
            c.to = id;
            p.cables.push_back(c);
        }
    }
    return p;
}

void BM_ApplyMoveConnectUndo(benchmark::State& state) {
    kelplugin::Shared shared;
    PatchView v;
    v.patch = big_patch(300);
    v.published_seen = 1;
    rovivev::patch::CableSpec c;
    c.from = 1;
    c.to = 12;
    c.to_port = 0;
    std::uint8_t row = 70;
    for (auto _ : state) {
        v.apply(Action::Move{5, {2000, row}}, shared, 0.0);
        v.apply(Action::Connect{c}, shared, 0.0);
        v.apply(Action::Undo{}, shared, 0.0);
        row = row == 70 ? 80 : 70;
    }
}
BENCHMARK(BM_ApplyMoveConnectUndo)->Unit(benchmark::kMillisecond);

// A knob dragged over 100 frames: one snapshot, 100 turns into the patch and
// the engine's queue, one keep_edit on release.
void BM_KnobGesture100(benchmark::State& state) {
    kelplugin::Shared shared;
    PatchView v;
    v.patch = big_patch(300);
    v.published_seen = 1;
    // The first module with a knob.
    std::uint32_t id = 0;
    const rovivev::spec::Spec* spec = nullptr;
    for (const rovivev::patch::ModuleInst& m : v.patch->modules)
        if (const rovivev::spec::Spec* s = v.patch->spec_of(m); s && !s->params.empty()) {
            id = m.id;
            spec = s;
            break;
        }
    if (spec == nullptr) {
        state.SkipWithError("no module with a knob");
        return;
    }
    const float lo = spec->params[0].min;
    const float hi = spec->params[0].max;
    kelplugin::ParamEdit drained;
    for (auto _ : state) {
        for (int frame = 0; frame < 100; ++frame) {
            const float value = lo + (hi - lo) * static_cast<float>(frame) / 100.0f;
            const kelplugin::editor::patch::KnobTurn turn{0, id, value};
            v.turn_knobs(std::span(&turn, 1), shared);
        }
        v.end_knob_gesture(shared);
        while (shared.params.pop(drained)) {
        }
    }
}
BENCHMARK(BM_KnobGesture100)->Unit(benchmark::kMillisecond);

// Adopting a 300-module patch the plug-in side published under a new id.
void BM_Follow300(benchmark::State& state) {
    kelplugin::Shared shared;
    shared.publish(kelplugin::PatchInfo{}, big_patch(300), 0);
    PatchView v;
    for (auto _ : state) {
        {
            std::lock_guard guard(shared.published.lock);
            ++shared.published.value.generation;
        }
        v.follow(shared);
    }
}
BENCHMARK(BM_Follow300)->Unit(benchmark::kMicrosecond);

void BM_ReadClip50(benchmark::State& state) {
    Patch p = big_patch(50);
    std::vector<std::uint32_t> ids;
    for (const auto& m : p.modules)
        ids.push_back(m.id);
    std::string text = *kelplugin::editor::patch::clip_text(p.extract(ids));
    for (auto _ : state)
        benchmark::DoNotOptimize(kelplugin::editor::patch::read_clip(text));
}
BENCHMARK(BM_ReadClip50)->Unit(benchmark::kMicrosecond);

} // namespace
