// A double-click on a module's title renames the module, through the whole
// editor frame, also where the first click opens the title's swap list: the
// second click closes the list and starts renaming.

#include "editor_fixture.hpp"

#include "kelplugin/editor/canvas/geometry.hpp"
#include "kelplugin/editor/canvas/paint.hpp"
#include "kelplugin/editor/patch/layout.hpp"

namespace {

namespace gui = kelvane_ui::gui;
using kelvane_ui::testing::FrameDriver;

class TitleRename : public kel_test::EditorTest {
protected:
    std::uint32_t keyboard = 0;
    gui::Vec2 title;

    // The default patch's Keyboard module, whose kind has others of its
    // group to be swapped for, and the middle of its title on screen.
    void SetUp() override {
        make();
        window->show_patch = true;
        step();
        step();
        const auto& view = window->patch_view;
        ASSERT_TRUE(view.patch);
        ASSERT_TRUE(view.area_rects[0]);
        const gui::Vec2 origin = view.area_rects[0]->min + gui::Vec2{10, 10} - view.scroll[0];
        const auto panels = kelplugin::editor::canvas::placed_panels(
            *view.patch, kelplugin::editor::patch::layout(*view.patch, rovivev::patch::Area::voice),
            origin, view.zoom);
        for (const auto& p : panels) {
            if (p.module->kind != "custom/Keyboard")
                continue;
            keyboard = p.module->id;
            gui::Vec2 size;
            driver.step({}, [&](gui::Context& ctx) {
                size = ctx.text_size(kelplugin::editor::canvas::title(*p.module),
                                     gui::FontId::proportional(10.0f * view.zoom));
            });
            title = p.rect.min + gui::Vec2{6.0f, 2.5f} * view.zoom + size / 2.0f;
        }
        ASSERT_NE(keyboard, 0u) << "the default patch has a Keyboard module";
        step({FrameDriver::move(title)});
    }
};

TEST_F(TitleRename, DoubleClickOnATitleWithASwapListRenames) {
    auto& view = window->patch_view;
    step(FrameDriver::click(title));
    ASSERT_EQ(view.canvas_state.expanded, keyboard) << "the first click opened the swap list";
    step(FrameDriver::click(title));
    ASSERT_TRUE(view.canvas_state.rename) << "the second click started renaming";
    EXPECT_EQ(view.canvas_state.rename->module, keyboard);
    EXPECT_EQ(view.canvas_state.expanded, std::nullopt);
    step();
    step();
    // The whole name is selected: typing replaces it.
    step({FrameDriver::text("Lead keys")});
    step({FrameDriver::key(gui::Key::Enter), FrameDriver::key(gui::Key::Enter, false)});
    step();
    EXPECT_EQ(view.canvas_state.rename, std::nullopt);
    const rovivev::patch::ModuleInst* m = view.patch->find(keyboard);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->name, "Lead keys");
}

// A name being typed when the window ends is the module's name in the state
// the host saves then, as when the field loses the focus any other way.
TEST_F(TitleRename, TheWindowsEndKeepsTheNameBeingTyped) {
    auto& view = window->patch_view;
    step(FrameDriver::click(title));
    step(FrameDriver::click(title));
    ASSERT_TRUE(view.canvas_state.rename);
    step();
    step();
    step({FrameDriver::text("Lead keys")});
    ASSERT_TRUE(view.canvas_state.rename);
    end();
    EXPECT_EQ(view.canvas_state.rename, std::nullopt);
    const auto kept = shared.kept_file();
    ASSERT_TRUE(kept);
    auto saved = rovivev::patch::Patch::from_json(kept->text());
    ASSERT_TRUE(saved);
    const rovivev::patch::ModuleInst* m = saved.value().find(keyboard);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->name, "Lead keys");
}

// Clicks further apart than the double-click time toggle the list and never
// rename.
TEST_F(TitleRename, SlowClicksOnlyToggleTheSwapList) {
    auto& view = window->patch_view;
    step(FrameDriver::click(title));
    ASSERT_EQ(view.canvas_state.expanded, keyboard);
    driver.time += 1.0;
    step(FrameDriver::click(title));
    step();
    EXPECT_EQ(view.canvas_state.rename, std::nullopt);
    EXPECT_EQ(view.canvas_state.expanded, std::nullopt);
    driver.time += 1.0;
    step(FrameDriver::click(title));
    EXPECT_EQ(view.canvas_state.rename, std::nullopt);
    EXPECT_EQ(view.canvas_state.expanded, keyboard);
}

} // namespace
