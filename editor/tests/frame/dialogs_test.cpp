// The file dialogs of an editor end when the editor goes: the patch
// browser's "Load a patch" and the settings card's folder chooser.
#include "editor_fixture.hpp"

#include "kel_testing/stand_in_dialog.hpp"
#include "kel_testing/wait.hpp"

namespace {

using kel_test::EditorTest;
using kelvane_ui::testing::FrameDriver;

TEST_F(EditorTest, ClosingTheEditorEndsItsDialogs) {
    const kel_testing::StandInPath desk;
    for (const bool settings_card : {false, true}) {
        SCOPED_TRACE(settings_card ? "settings card" : "patch browser");
        const kel_testing::StandInDialog waiting{desk.dir.path() /
                                                 (settings_card ? "card" : "browser")};
        waiting.install(desk.bin, "zenity");
        make();
        step();
        if (settings_card) {
            window->settings_panel.open = true;
            step();
            // The modules folder's "Choose…" in the card, centred at 1200 × 600.
            step(FrameDriver::click({814, 153}));
        } else {
            window->browser.pick_file();
        }
        ASSERT_TRUE(kel_testing::wait_until([&] { return waiting.dialog().has_value(); }));
        const pid_t dialog = *waiting.dialog();
        const pid_t helper = *waiting.helper();
        window.reset();
        EXPECT_TRUE(kel_testing::wait_until([&] {
            return kel_testing::process_ended(dialog) && kel_testing::process_ended(helper);
        })) << "the dialog outlived the editor";
    }
}

} // namespace
