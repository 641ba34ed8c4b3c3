// The library panels' heavier steps: the search over a big patch list (run
// twice a frame on the User tab), the folder scan, and the picture made on the
// UI thread before a publication.

#include "kel_testing/temp_dir.hpp"
#include "kelplugin/editor/browser.hpp"
#include "kelplugin/editor/publish_picture.hpp"
#include "kelplugin/editor/search/query.hpp"
#include "kelplugin/files.hpp"
#include "kelplugin/params.hpp"
#include "kelplugin/patch_files.hpp"
#include "kelvane_ui/snapshot/snapshot.hpp"
#include "kelvane_ui/theme/active.hpp"

#include <benchmark/benchmark.h>

#include <array>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using kelplugin::editor::search::Query;

// Times a text search over 5000 rows, a scan of as many patch files, the picture made for a
// publication, and a view that never settles. The search and the scan share this count, but one
// keeps its table in memory and the other reads real files from a temporary folder. Tables, files
// and parameters are prepared outside the timed loops, while the query and the bare snapshot are
// built anew in each pass and so count towards the time.
constexpr std::size_t rows = 5000;

void query_over_5000_rows(benchmark::State& state) {
    std::vector<std::array<std::string, 5>> table;
    table.reserve(rows);
    // The remainders mix the values: row 0 is a legacy Lead in Folder 0, row 41 a modern Pad in
    // Folder 1. In all, 3333 rows are Pads and 1667 are Leads.
    for (std::size_t i = 0; i < rows; ++i)
        table.push_back({"Patch Nº " + std::to_string(i), "Folder " + std::to_string(i % 40),
                         i % 3 ? "Pad" : "Lead", "Ann Örn", i % 2 ? "modern" : "legacy"});
    std::size_t kept = 0;
    for (auto _ : state) {
        const Query query("pad örn");
        // Starts again in each pass, so the count stays that of a single search.
        kept = 0;
        for (const auto& row : table) {
            // Views into the row's strings, so no text is copied for the match; they are valid as
            // long as the table is left alone.
            const std::array<std::string_view, 5> fields{row[0], row[1], row[2], row[3], row[4]};
            kept += query.matches(fields);
        }
        benchmark::DoNotOptimize(kept);
    }
    state.counters["rows"] = static_cast<double>(rows);
}
BENCHMARK(query_over_5000_rows);

void scan_5000_patch_files(benchmark::State& state) {
    kel_test::TempDir dir;
    rovivev::patch::Patch patch;
    patch.type = "Pad";
    patch.author = "Ann";
    for (std::size_t i = 0; i < rows; ++i) {
        patch.name = "Patch " + std::to_string(i);
        // Spreads the files over 20 folders of 250 each. The number in the patch name keeps the
        // file names apart, and create_directories accepts a folder that is already there.
        const fs::path folder = dir.path() / ("set " + std::to_string(i % 20));
        fs::create_directories(folder);
        kelplugin::write_text(folder / (patch.name + ".json"), patch.to_json());
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(kelplugin::editor::browser::scan(dir.path()));
    state.counters["files"] = static_cast<double>(rows);
}
BENCHMARK(scan_5000_patch_files)->Unit(benchmark::kMillisecond);

void publishing_picture(benchmark::State& state) {
    // Declared first, so the variable is set before the parameters are made and the guard is
    // destroyed after them.
    kel_test::ScopedEnv data_env("KELVANE_DATA_DIR", "/nonexistent-kelvane-bench");
    auto params = std::make_shared<kelplugin::KelParams>();
    kelplugin::Shared& shared = *params->shared();
    // Loading a factory patch takes a gesture receiver; this one ignores what it is told and
    // reports that it does not run standalone.
    struct NoHost : kelplugin::host::Gestures {
        void begin(std::uint32_t) override {}
        void set(std::uint32_t, double) override {}
        void end(std::uint32_t) override {}
        bool standalone() const override { return false; }
    } host;
    (void)kelplugin::load_factory(*params, shared, host, 1);
    const kelplugin::settings::Layout layout;
    for (auto _ : state)
        benchmark::DoNotOptimize(kelplugin::editor::publishing_picture(
            *params, shared, layout, kelvane_ui::theme::current()));
}
BENCHMARK(publishing_picture)->Unit(benchmark::kMillisecond);

// The worst case the limit allows: 61 passes of a 1280 × 720 view at 1.25, then PNG.
void sixty_one_passes_and_png(benchmark::State& state) {
    for (auto _ : state) {
        kelvane_ui::snapshot::Snapshot snap(1280, 720, 1.25f);
        // The callback asks for another repaint whenever it runs, so the view never comes to rest
        // and settled goes on until its limit.
        const auto picture = kelplugin::editor::settled(snap, [](kelvane_ui::gui::Ui& ui) {
            ui.painter().rect_filled(ui.max_rect().shrink(40), 8, {40, 44, 52, 255});
            ui.ctx().request_repaint();
        });
        benchmark::DoNotOptimize(kelplugin::editor::publishable_png(picture));
    }
}
BENCHMARK(sixty_one_passes_and_png)->Unit(benchmark::kMillisecond);

} // namespace
