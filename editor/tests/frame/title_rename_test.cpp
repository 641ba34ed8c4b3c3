// A double-click on a module's title renames the module, through the whole
// editor frame, also where the first click opens the title's swap list: the
// second click closes the list and starts renaming.

#include "editor_fixture.hpp"

#include "kelplugin/editor/canvas/geometry.hpp"
#include "kelplugin/editor/canvas/paint.hpp"
#include "kelplugin/editor/patch/layout.hpp"
#include "kelplugin/editor/patch/module_search.hpp"
#include "kelplugin/modules.hpp"
#include "kelvane_ui/testing/drags.hpp"
#include "kelvane_ui/testing/typing.hpp"

#include <algorithm>
#include <functional>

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

namespace {

// Keys typed at once after the double-click that opens a field (on a title,
// the module's name; on the canvas, the add menu's search), handed on with
// the clicks cut into frames in every way a window can cut them (a busy or a
// stopped program, or one a frame): every key lands in the field, in order,
// none plays a note of the computer keys or moves their octave, and Enter
// takes what was typed.
class TypedAtOnce : public TitleRename {
protected:
    void SetUp() override {
        kelplugin::STANDALONE = true;
        TitleRename::SetUp();
        ASSERT_TRUE(window->keys.enabled);
    }
    void TearDown() override { kelplugin::STANDALONE = false; }

    int notes_sent() {
        int n = 0;
        for (keyboards::Event e; shared.notes.pop(e);)
            ++n;
        return n;
    }
    void apply(kelplugin::editor::patch::Action a) {
        window->patch_view.apply(std::move(a), shared, driver.time);
    }
    // The batch fed in every cut, each time after `ready` with the pointer
    // at `at`: what `result` tells, the notes sent and the octave must be
    // `want`.
    void every_cut(const std::vector<gui::Event>& batch, gui::Vec2 at,
                   const std::function<void()>& ready, const std::function<std::string()>& result,
                   const std::string& want) {
        int failures = 0;
        for (const std::vector<bool>& cuts : kelvane_ui::testing::every_window_cut(batch)) {
            auto& state = window->patch_view.canvas_state;
            state.rename.reset();
            state.expanded.reset();
            window->keys.octave = 4;
            driver.time += 1;
            driver.step({}, [&](gui::Context& ctx) {
                ctx.close_popups();
                frame(ctx);
            });
            ready();
            step({FrameDriver::move(at)});
            step();
            notes_sent();
            driver.feed(batch, cuts, [&](gui::Context& ctx) { frame(ctx); });
            step();
            step();
            const std::string got = result() + ", " + std::to_string(notes_sent()) +
                                    " notes, octave " + std::to_string(window->keys.octave);
            if (got != want && ++failures <= 3)
                ADD_FAILURE() << got << " with frames "
                              << kelvane_ui::testing::shown_cut(batch, cuts);
        }
    }
};

std::vector<gui::Event> double_click_then(gui::Vec2 at, std::string_view keys) {
    std::vector<gui::Event> out = {FrameDriver::press(at), FrameDriver::release(at),
                                   FrameDriver::press(at), FrameDriver::release(at)};
    for (gui::Event& e : kelvane_ui::testing::typed(keys))
        out.push_back(std::move(e));
    return out;
}

TEST_F(TypedAtOnce, ANameTypedRightAfterTheDoubleClickOnATitle) {
    const auto& view = window->patch_view;
    every_cut(
        double_click_then(title, "ax\n"), title,
        [&] {
            apply(kelplugin::editor::patch::Action::Rename{keyboard, "Keys"});
        },
        [&] {
            const rovivev::patch::ModuleInst* m = view.patch->find(keyboard);
            return "named \"" + (m != nullptr ? m->name : std::string("?")) + "\"" +
                   (view.canvas_state.rename ? " and still renaming" : "");
        },
        "named \"ax\", 0 notes, octave 4");
}

// The module menu's "Rename" opens the field over the title in the frame
// after the click.
TEST_F(TypedAtOnce, ANameTypedRightAfterRenameIsChosenInTheMenu) {
    const auto& view = window->patch_view;
    // The menu's first entry, under where it opened.
    const gui::Vec2 entry = title + gui::Vec2{30, 14};
    const auto rename_in_menu = [&] {
        apply(kelplugin::editor::patch::Action::Rename{keyboard, "Keys"});
        step(FrameDriver::click(title, gui::PointerButton::secondary));
        step();
    };
    rename_in_menu();
    step(FrameDriver::click(entry));
    step();
    ASSERT_TRUE(view.canvas_state.rename) << "the entry renames";
    std::vector<gui::Event> batch = {FrameDriver::press(entry), FrameDriver::release(entry)};
    for (gui::Event& e : kelvane_ui::testing::typed("ax\n"))
        batch.push_back(std::move(e));
    every_cut(
        batch, entry, rename_in_menu,
        [&] {
            const rovivev::patch::ModuleInst* m = view.patch->find(keyboard);
            return "named \"" + (m != nullptr ? m->name : std::string("?")) + "\"";
        },
        "named \"ax\", 0 notes, octave 4");
}

// The whole gesture at once: the right-click that opens the module menu, the
// click on "Rename" and the name typed, however the frames fall between them
// (the right-click's release with the move to the entry, the entry's release
// with the first keys, all in one frame ...).
TEST_F(TypedAtOnce, ANameTypedAtOnceWithTheModuleMenusRename) {
    const auto& view = window->patch_view;
    const gui::Vec2 entry = title + gui::Vec2{30, 14};
    std::vector<gui::Event> batch = {
        FrameDriver::press(title, gui::PointerButton::secondary),
        FrameDriver::release(title, gui::PointerButton::secondary),
        FrameDriver::move(entry),
        FrameDriver::press(entry),
        FrameDriver::release(entry),
    };
    // Two keys: each key more doubles the ways to cut the batch.
    for (gui::Event& e : kelvane_ui::testing::typed("zK\n"))
        batch.push_back(std::move(e));
    every_cut(
        batch, title,
        [&] {
            apply(kelplugin::editor::patch::Action::Rename{keyboard, "Keys"});
        },
        [&] {
            const rovivev::patch::ModuleInst* m = view.patch->find(keyboard);
            return "named \"" + (m != nullptr ? m->name : std::string("?")) + "\"" +
                   (view.canvas_state.rename ? " and still renaming" : "");
        },
        "named \"zK\", 0 notes, octave 4");
}

TEST_F(TypedAtOnce, ASearchTypedRightAfterTheDoubleClickOnTheCanvas) {
    const auto& view = window->patch_view;
    // Low on the right of the voice area, clear of the modules.
    const gui::Vec2 spot = view.area_rects[0]->max - gui::Vec2{40, 40};
    std::vector<std::uint32_t> before;
    for (const auto& m : view.patch->modules)
        before.push_back(m.id);
    const auto added = [&] {
        std::vector<std::uint32_t> out;
        for (const auto& m : view.patch->modules)
            if (std::find(before.begin(), before.end(), m.id) == before.end())
                out.push_back(m.id);
        return out;
    };
    // What a search for "ex" offers first.
    const auto found = kelplugin::editor::patch::search_modules(
        kelplugin::editor::search::Query("ex"),
        std::span<const rovivev::composite::CompositeDef>());
    ASSERT_FALSE(found.empty());
    const auto* spec = std::get_if<const rovivev::spec::Spec*>(&found.front().offer);
    ASSERT_NE(spec, nullptr);
    every_cut(
        double_click_then(spot, "ex\n"), spot,
        [&] {
            if (const std::vector<std::uint32_t> extra = added(); !extra.empty())
                apply(kelplugin::editor::patch::Action::Delete{extra});
        },
        [&] {
            std::string out = "added";
            for (const std::uint32_t id : added())
                out += " " + view.patch->find(id)->kind;
            return out;
        },
        "added " + std::string((*spec)->kind) + ", 0 notes, octave 4");
}

} // namespace
