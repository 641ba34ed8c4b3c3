// The patch card with a fresh instance's default patch, drawn off screen at
// 1280 × 720 points and 1.25 pixels a point, held against the reviewed golden.
// When the card's look changes on purpose, write it afresh with
//   KEL_UPDATE_GOLDENS=1 ./editor/kel_editor_tests --gtest_filter='PatchCard.*'
// from the build folder, and look at tests/goldens/patch_card_default.png.

#include "../golden.hpp"

#include "kelplugin/editor/patch/view.hpp"
#include "kelplugin/shared.hpp"

#include <gtest/gtest.h>

namespace {

namespace gui = kelvane_ui::gui;
using kelplugin::editor::patch::FrameLists;
using kelplugin::editor::patch::PatchView;

TEST(PatchCard, DefaultPatchMatchesTheGolden) {
    PatchView v;
    v.patch = kelplugin::default_patch();
    kelvane_ui::snapshot::Snapshot snap(1280, 720, 1.25f);
    kelvane_ui::snapshot::Picture picture;
    // Until the card stops asking for frames (the fit takes one).
    for (int pass = 0; pass < 61; ++pass) {
        picture = snap.run({}, [&](gui::Ui& ui) {
            FrameLists lists;
            v.canvas(ui, ui.max_rect().shrink(8), 0, lists);
        });
        if (pass >= 2 && !snap.wants_repaint())
            break;
    }
    editor_test::matches_golden(picture, "patch_card_default.png");
}

} // namespace
