// Edits of the patch view on a 300-module patch (each an undo snapshot, the
// operation and keep_edit's JSON), and reading a 50-module clip.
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
