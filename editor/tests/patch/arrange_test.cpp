// Arranging the panel of a module made of modules: the live preview without
// undo, Enter and Escape, and the modules folder's copy of the definition.

#include "view_fixture.hpp"

#include "kel_testing/temp_dir.hpp"
#include "kelplugin/editor/patch/modules_folder.hpp"
#include "kelplugin/editor/patch/plan.hpp"
#include "kelplugin/editor/patch/ports.hpp"
#include "kelplugin/files.hpp"
#include "kelplugin/params.hpp"
#include "kelplugin/patch_files.hpp"
#include "kelvane_ui/gui/context.hpp"
#include "kelvane_ui/testing/frame_driver.hpp"

#include <gtest/gtest.h>

using namespace kelplugin::editor::patch;
using kelvane_ui::gui::Key;
using kelvane_ui::testing::FrameDriver;
using rovivev::composite::CompositeDef;
using rovivev::composite::Layout;
using rovivev::patch::Patch;
using view_test::Fixture;

namespace {

// The order of the members matters, since they are built from top to bottom. The temporary folder
// must exist before the environment variable can point to it, both come before the fixture and the
// view, params before the reference into its Shared, and the fixture before the view made from it.
struct Arrange : ::testing::Test {
    kel_test::TempDir data;
    kel_test::ScopedEnv env{"KELVANE_DATA_DIR", data.path().string()};
    Fixture f;
    FrameDriver d;
    kelplugin::KelParams params;
    kelplugin::Shared& shared = *params.shared();
    PatchView v = f.view();
    std::uint32_t solo = 0;

    Arrange() {
        // The OscB made into a module of its own, "composite/Solo".
        CompositeDef def =
            v.patch->define_named("Solo", "custom", std::vector<std::uint32_t>{4}, {}, 0);
        solo = *v.patch->group(std::move(def), std::vector<std::uint32_t>{4});
        // The grouping changed the view's patch directly and not through apply, so it is handed to
        // Shared here; both then begin with the same patch.
        kelplugin::keep_edit(shared, v.published_seen, *v.patch);
    }
    // Draws the whole view for one frame with these events. Changes to arranging take effect in
    // such a frame, so a test that sets them by hand must call this before it looks at the patch.
    void show(std::vector<kelvane_ui::gui::Event> events) {
        d.step(std::move(events), [&](kelvane_ui::gui::Context& ctx) {
            kelvane_ui::gui::Ui ui = ctx.layer_ui(kelvane_ui::gui::Layer::middle);
            v.show(ui, ui.max_rect(), params, shared);
        });
    }
    // Refers into the patch rather than copying, so it shows the present state at each call. Holds
    // nothing while the composite uses its regular panel.
    const std::optional<Layout>& panel() const {
        return v.patch->composite("composite/Solo")->panel;
    }
    std::filesystem::path folder() const { return data.path() / "modules"; }
    // Keeps the definition as the modules folder's file.
    void save(const CompositeDef& def) {
        std::filesystem::create_directories(folder());
        ASSERT_TRUE(kelplugin::write_text(folder() / "Solo.json", def.to_json()));
    }
};

} // namespace

TEST_F(Arrange, StartsFromTheDefinitionsPanelWithoutAnEdit) {
    v.selection = {1, 2};
    // Set beforehand so that the checks below can show that arranging selects the composite alone
    // and lets go of the cable.
    v.selected_cable = 0;
    v.apply(Action::Arrange{solo}, shared, 1.0);
    ASSERT_TRUE(v.arranging);
    EXPECT_EQ(v.arranging->kind, "composite/Solo");
    EXPECT_EQ(v.arranging->module, solo);
    EXPECT_EQ(v.arranging->before, std::nullopt);
    EXPECT_EQ(v.arranging->outcome, Arranging::Outcome::arranging);
    // Without a panel of its own the arrangement starts as the regular panel:
    // arranged that way, the panel keeps every control cell, jack and height.
    const rovivev::spec::Spec* spec = v.patch->spec_of(*v.patch->find(solo));
    const std::vector<PanelControl> shown = controls(*spec);
    EXPECT_EQ(v.arranging->layout.params.size() + v.arranging->layout.modes.size(), shown.size());
    {
        // Works on a copy, because putting the layout into the view's own patch would give the
        // composite a panel before the second half of the test.
        Patch arranged = *v.patch;
        arranged.set_composite_panel("composite/Solo", v.arranging->layout);
        const Plan regular = plan(*spec);
        const Plan started = plan_of(arranged.composites, *arranged.find(solo), *spec);
        for (std::size_t k = 0; k < shown.size(); ++k) {
            EXPECT_EQ(started.cells.cell(k).left, regular.cells.cell(k).left) << k;
            EXPECT_EQ(started.cells.cell(k).top, regular.cells.cell(k).top) << k;
        }
        EXPECT_EQ(started.inputs, regular.inputs);
        EXPECT_EQ(started.outputs, regular.outputs);
        EXPECT_EQ(started.height, regular.height);
    }
    EXPECT_EQ(v.selection, std::vector<std::uint32_t>{solo});
    EXPECT_EQ(v.focused, std::optional(solo));
    EXPECT_EQ(v.selected_cable, std::nullopt);
    EXPECT_EQ(v.edit_count, 0u);
    EXPECT_TRUE(v.undo.empty());

    // With a panel of its own the composite starts from that one, and the same layout is
    // remembered in before, the state to go back to.
    v.patch->set_composite_panel("composite/Solo", Layout{.height = 77});
    v.apply(Action::Arrange{solo}, shared, 1.0);
    EXPECT_EQ(v.arranging->layout, Layout{.height = 77});
    EXPECT_EQ(v.arranging->before, Layout{.height = 77});

    // Ends the arrangement by hand, so that the check below can only see what the action on a
    // plain module does, which is nothing.
    v.arranging.reset();
    v.apply(Action::Arrange{1}, shared, 1.0);
    EXPECT_FALSE(v.arranging);
}

TEST_F(Arrange, PreviewsLiveAndEnterMakesOneEdit) {
    v.apply(Action::Arrange{solo}, shared, 1.0);
    // Changes the working layout directly, as the arranging controls would; the next frame copies
    // it into the patch as a preview.
    v.arranging->layout.height = 123;
    show({});
    EXPECT_EQ(panel(), Layout{.height = 123});
    EXPECT_TRUE(v.undo.empty());

    show({FrameDriver::key(Key::Enter)});
    EXPECT_FALSE(v.arranging);
    EXPECT_EQ(panel(), Layout{.height = 123});
    ASSERT_EQ(v.undo.size(), 1u);
    // The undo step goes back to the patch before arranging began, with no panel, and not to the
    // preview the patch held just before Enter.
    EXPECT_EQ(v.undo.back().composite("composite/Solo")->panel, std::nullopt);
    EXPECT_FALSE(v.rebuild_wanted);
    EXPECT_EQ(*view_test::published(shared), *v.patch);
}

TEST_F(Arrange, EscapeAndResetAndAGoneModule) {
    v.patch->set_composite_panel("composite/Solo", Layout{.height = 50});
    v.apply(Action::Arrange{solo}, shared, 1.0);
    v.arranging->layout.height = 60;
    // This frame puts the height of 60 into the patch, so that Escape has a preview to take back.
    show({});
    show({FrameDriver::key(Key::Escape)});
    EXPECT_FALSE(v.arranging);
    EXPECT_EQ(panel(), Layout{.height = 50});
    EXPECT_TRUE(v.undo.empty());

    v.apply(Action::Arrange{solo}, shared, 1.0);
    v.arranging->outcome = Arranging::Outcome::reset;
    show({});
    // Reset removes the panel altogether instead of returning to the height of 50, and it counts
    // as an edit, unlike Escape.
    EXPECT_EQ(panel(), std::nullopt);
    EXPECT_EQ(v.undo.size(), 1u);

    v.apply(Action::Arrange{solo}, shared, 1.0);
    v.apply(Action::Delete{{solo}}, shared, 1.0);
    show({});
    // The deletion itself does not have to end the arrangement; the next frame must, as the module
    // it refers to is gone.
    EXPECT_FALSE(v.arranging);
}

TEST_F(Arrange, FinishingRewritesTheSameModuleInTheModulesFolder) {
    // A copy, since the edits below change the definition in the patch while this one must stay as
    // first saved.
    const CompositeDef kept = *v.patch->composite("composite/Solo");
    save(kept);
    v.apply(Action::CompositePanel{"composite/Solo", Layout{.height = 99}}, shared, 1.0);
    auto text = kelplugin::read_file(folder() / "Solo.json");
    ASSERT_TRUE(text);
    auto read = CompositeDef::from_json(*text);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->panel, Layout{.height = 99});

    // A file of that name holding another module is left alone.
    CompositeDef other = kept;
    // Only the category differs, which is enough to make it another module despite the same name
    // and file.
    other.category = "osc";
    save(other);
    const std::string before = *kelplugin::read_file(folder() / "Solo.json");
    v.apply(Action::CompositePanel{"composite/Solo", Layout{.height = 44}}, shared, 1.0);
    // Compares the whole text, so even rewriting the same definition in another form would show.
    EXPECT_EQ(kelplugin::read_file(folder() / "Solo.json"), before);
}

TEST_F(Arrange, TheFolderIsNeverWrittenOutsideAFileOfTheSameModule) {
    CompositeDef def = *v.patch->composite("composite/Solo");
    // No file: nothing is made.
    keep_panel_in(folder(), def);
    // Checks the folder and not just the file: a panel is only kept where the user has already
    // saved the module.
    EXPECT_FALSE(std::filesystem::exists(folder()));

    // A name that would lead out of the folder is not followed.
    std::filesystem::create_directories(folder() / "sub");
    CompositeDef outside = def;
    outside.name = "../Solo";
    ASSERT_TRUE(kelplugin::write_text(data.path() / "Solo.json", def.to_json()));
    const std::string before = *kelplugin::read_file(data.path() / "Solo.json");
    outside.panel = Layout{.height = 5};
    keep_panel_in(folder() / "sub", outside);
    EXPECT_EQ(kelplugin::read_file(data.path() / "Solo.json"), before);

    // A file that holds no definition stays as it was.
    ASSERT_TRUE(kelplugin::write_text(folder() / "Solo.json", "not json"));
    keep_panel_in(folder(), def);
    // The panel is put into the definition read from the file, so text that cannot be read as one
    // must not be replaced.
    EXPECT_EQ(kelplugin::read_file(folder() / "Solo.json"), std::optional<std::string>("not json"));
}
