// The wavetable's table list, opened from a module low in the voice area of a
// window of the standalone program's first size: the list stays inside the
// window, and every table in it, built-in or the user's, can be picked.

#include "editor_fixture.hpp"

#include "canvas/tables.hpp"
#include "kelplugin/editor/canvas/geometry.hpp"
#include "kelplugin/editor/patch/layout.hpp"
#include "modules/kel/support/wav_file.hpp"
#include "rovivev/composite/lookup.hpp"
#include "rovivev/modules/kel/wavetables.hpp"

#include <cmath>
#include <string>
#include <vector>

namespace {

namespace gui = kelvane_ui::gui;
namespace canvas = kelplugin::editor::canvas;
namespace wavetables = rovivev::modules::kel::wavetables;
using kelvane_ui::testing::FrameDriver;
using rovivev::patch::Area;

// The user's table folder for a test, none again after it.
struct TablesFolder {
    explicit TablesFolder(const std::filesystem::path& p) { wavetables::set_folder(p); }
    ~TablesFolder() { wavetables::set_folder(std::nullopt); }
};

class TableList : public kel_test::EditorTest {
protected:
    kel_test::TempDir tables;
    TablesFolder folder{tables.path()};
    const std::vector<std::string> files = {"Glass.wav", "Reed.wav", "Steel.wav"};
    std::uint32_t id = 0;

    void SetUp() override {
        for (const std::string& f : files)
            kel_test::write_file(tables.path() / f,
                                 kel_test::wav_file(std::vector<double>(600, 0.25)));
        driver.screen = {1200, 620};
        make();
        window->show_patch = true;
    }
    // The patch: one wavetable module on `row` of the voice area, playing
    // table 9 without a file, so that every entry of its list can be picked.
    void show(std::uint8_t row) {
        rovivev::patch::Patch p;
        id = p.add_module(*rovivev::composite::catalogue().spec("kel/Wavetable"), Area::voice, 0,
                          row, "Wave");
        p.set_param(0, id, canvas::table_knob, 9.0f);
        shared.publish(kelplugin::PatchInfo{}, std::move(p), 0);
        step();
        step();
    }
    std::optional<canvas::PlacedPanel> panel() {
        const auto& view = window->patch_view;
        if (!view.patch || !view.area_rects[0])
            return std::nullopt;
        const gui::Vec2 origin = view.area_rects[0]->min + gui::Vec2{10, 10} - view.scroll[0];
        for (const canvas::PlacedPanel& p : canvas::placed_panels(
                 *view.patch, kelplugin::editor::patch::layout(*view.patch, Area::voice), origin,
                 view.zoom))
            if (p.module->id == id)
                return p;
        return std::nullopt;
    }
    // What the module plays: its table, and its file for table 9.
    std::string playing() {
        const rovivev::patch::ModuleInst* m = window->patch_view.patch->find(id);
        const int table = canvas::current_table(*window->patch_view.patch, 0, id);
        return table == canvas::file_table ? m->file.value_or("no file")
                                           : std::string(canvas::built_in_tables[table]);
    }
};

TEST_F(TableList, EveryTableCanBePickedFromAModuleAtTheBottomOfTheWindow) {
    // The lowest row on which the module's panel still shows whole.
    show(0);
    auto placed = panel();
    ASSERT_TRUE(placed);
    const gui::Rect area = *window->patch_view.area_rects[0];
    const float zoom = window->patch_view.zoom;
    const float rows = (area.bottom() - placed->rect.bottom()) / (15.0f * zoom);
    ASSERT_GE(rows, 1.0f) << "the voice area is too low for the test";
    show(static_cast<std::uint8_t>(std::floor(rows)));
    placed = panel();
    ASSERT_TRUE(placed);
    ASSERT_LE(placed->rect.bottom(), area.bottom());
    const gui::Rect picture = canvas::picture_rect(placed->rect, zoom);
    ASSERT_GT(picture.top(), area.center().y) << "the module is not in the lower half";

    // Opens the list and clicks at every height of the window below the
    // area's top; each pick shows in what the module plays.
    std::vector<std::string> picked;
    std::string was = playing();
    for (float y = area.top(); y < driver.screen.y; y += 4) {
        driver.time += 1.0; // no two clicks make a double-click
        step({FrameDriver::move(picture.center())});
        step(FrameDriver::click(picture.center()));
        step();
        step(FrameDriver::click({picture.left() + 30, y}));
        step();
        // A click on the entry playing leaves the list open.
        step({FrameDriver::key(gui::Key::Escape), FrameDriver::key(gui::Key::Escape, false)});
        const std::string now = playing();
        if (now != was)
            picked.push_back(now);
        was = now;
    }
    std::vector<std::string> every(canvas::built_in_tables.begin(), canvas::built_in_tables.end());
    every.insert(every.end(), files.begin(), files.end());
    EXPECT_EQ(picked, every);
}

} // namespace
