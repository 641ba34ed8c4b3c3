/*
 * Checks the title bar in two layers. Plain figures such as tempo text, drag distance, well width
 * and meter position are compared with worked values and need no window. The TitleBar tests draw
 * the bar headlessly, send pointer events at fixed offsets from its edges, and read the outcome
 * from the parameters, the recorded gestures, the window state and the shared patch info.
 * Parameters and recorder are shared within a test, so a test that checks the calls of one action
 * clears the list first if earlier actions have filled it.
 */
#include "kelplugin/editor/bar.hpp"
#include "kelplugin/editor/title_bar.hpp"
#include "kelplugin/factory.hpp"
#include "play_fixture.hpp"

#include <cmath>

using namespace kelplugin;
using namespace kelplugin::editor;
using kel_test::Call;
using kelvane_ui::testing::FrameDriver;
namespace gui = kelvane_ui::gui;

namespace {

// Gestures carry parameter ids, while the KelParams calls in these tests take the index, so the
// ids are looked up once for the expected calls.
const std::uint32_t run_id = param_descs()[p_run].id;
const std::uint32_t tempo_id = param_descs()[p_tempo].id;
const std::uint32_t output_id = param_descs()[p_output].id;

} // namespace

TEST(TitleBarFigures, SyncedTempoText) {
    // A tempo very near a whole number loses its decimal: 120.02 reads "120 BPM". 119.96 is not
    // near enough, so it is rounded to one decimal and keeps the zero.
    const struct {
        float tempo;
        const char* text;
    } cases[] = {
        {120.02f, "120 BPM"}, {120.5f, "120.5 BPM"}, {119.96f, "120.0 BPM"}, {90, "90 BPM"}};
    for (const auto& c : cases)
        EXPECT_EQ(synced_tempo_text(c.tempo), c.text) << c.tempo;
}

TEST(TitleBarFigures, TempoDrag) {
    // Three points make one BPM. The change is rounded, halves away from zero, before it is added:
    // 4.5 points are 1.5 BPM, giving 122 upwards and 118 downwards. The result is then held to
    // 30..300, so 290 plus 20 stops at 300.
    const struct {
        int start;
        float distance;
        int tempo;
    } cases[] = {{120, 30, 130},    {120, 0, 120},  {120, 4.5f, 122},
                 {120, -4.5f, 118}, {290, 60, 300}, {40, -60, 30}};
    for (const auto& c : cases)
        EXPECT_EQ(tempo_after_drag(c.start, c.distance), c.tempo) << c.start << " " << c.distance;
}

TEST(TitleBarFigures, PatchWellFollowsTheWindowWidth) {
    // The bar is inset 12 from both sides of the window.
    const Well narrow = patch_well(12, 1120 - 12);
    // The well may run from 440 right of the bar's left edge to 390 short of its right edge: 452
    // to 718 here, which is 266. The name gets what is left after 188 points, so 78.
    EXPECT_FLOAT_EQ(narrow.right - narrow.left, 266);
    EXPECT_FLOAT_EQ(narrow.left, 12 + 440);
    EXPECT_FLOAT_EQ(narrow.name_right - narrow.name_left, 78);
    const Well wide = patch_well(12, 1400 - 12);
    // 546 points are free here, but the well stops growing at 420 and is centred in the free
    // space.
    EXPECT_FLOAT_EQ(wide.right - wide.left, 420);
    EXPECT_FLOAT_EQ(wide.name_right - wide.name_left, 232);
    EXPECT_FLOAT_EQ((wide.left + wide.right) / 2, (12 + 440 + 1388 - 390) / 2.0f);
    const Well tiny = patch_well(12, 700);
    // The free space is negative here, as 700 - 390 lies left of 452, yet the name keeps a width
    // of 40.
    EXPECT_FLOAT_EQ(tiny.name_right - tiny.name_left, 40);
}

TEST(TitleBarFigures, CpuAndRowsAndNotes) {
    EXPECT_EQ(cpu_text(std::nullopt), "CPU –");
    // A load above one is shown as it is, not cut at 100%.
    EXPECT_EQ(cpu_text(1.3f), "CPU 130%");
    EXPECT_EQ(cpu_text(0.69f), "CPU 69%");

    // With no current row, a step back starts at the last row and a step forward at the first.
    // Steps wrap at both ends, and an empty list has no target.
    const struct {
        std::optional<std::size_t> current;
        std::size_t rows;
        int step;
        std::optional<std::size_t> target;
    } rows[] = {{std::nullopt, 16, -1, 15},
                {std::nullopt, 16, 1, 0},
                {15, 16, 1, 0},
                {0, 16, -1, 15},
                {3, 16, 1, 4},
                {3, 0, 1, std::nullopt}};
    for (const auto& r : rows)
        EXPECT_EQ(stepped_row(r.current, r.rows, r.step), r.target);

    EXPECT_EQ(notes_hover(false, {}), "Show the patch's notes under the view");
    EXPECT_EQ(notes_hover(true, {"Gone: X"}), "Hide the patch's notes\n1 warnings:\nGone: X");
}

TEST(TitleBarFigures, MeterReachesTheZeroTickAtFullScale) {
    // Full scale sits at five sixths, which leaves the last sixth for levels above it. Negative
    // input reads as 0, and a gain of 4 already fills the meter.
    EXPECT_NEAR(meter_position(1.0f), 5.0f / 6.0f, 1e-6);
    EXPECT_EQ(meter_position(0.0f), 0.0f);
    EXPECT_EQ(meter_position(-1.0f), 0.0f);
    EXPECT_EQ(meter_position(4.0f), 1.0f);
}

class TitleBar : public kel_test::PlayTest {
protected:
    const gui::Rect bar{{12, 12}, {1188, 54}};
    void draw(gui::Ui& ui) { title_bar(ui, bar, *params, shared, gestures, window, info); }
    // A click well apart from the last one, so that no two make a double click.
    void click(gui::Vec2 at) {
        driver.time += 1;
        // The move has a frame of its own, so the bar is drawn with the pointer over the target
        // before the press arrives.
        step({FrameDriver::move(at)}, [&](gui::Ui& ui) { draw(ui); });
        step(FrameDriver::click(at), [&](gui::Ui& ui) { draw(ui); });
    }
    float m() const { return bar.center().y; }
};

TEST_F(TitleBar, RunTurnsOffInOneGesture) {
    ASSERT_TRUE(params->on(p_run));
    click({bar.right() - 180, m()});
    EXPECT_EQ(gestures.calls,
              (std::vector<Call>{{'b', run_id, 0}, {'s', run_id, 0}, {'e', run_id, 0}}));
    EXPECT_FALSE(params->on(p_run));
}

TEST_F(TitleBar, TogglesSaveTheSettingsAndSwitchViews) {
    click({bar.left() + 375, m()});
    EXPECT_TRUE(window.settings.keyboard_open);
    click({bar.left() + 409, m()});
    EXPECT_TRUE(window.settings.notes_open);
    // Reading the file back shows that the click itself wrote the settings; the flags in memory
    // would not prove it. The fixture points the data folder at a temporary one.
    const auto saved = settings::Settings::read(data.path() / "settings.json");
    EXPECT_TRUE(saved.keyboard_open);
    EXPECT_TRUE(saved.notes_open);

    click({bar.left() + 318, m()});
    EXPECT_TRUE(window.show_patch);
    click({bar.left() + 254, m()});
    EXPECT_FALSE(window.show_patch);

    click({bar.right() - 15, m()});
    EXPECT_TRUE(window.settings_panel.open);
    ASSERT_TRUE(window.settings_panel.offers);
    EXPECT_EQ(window.settings_panel.offers->first.size(), 3u);
    click({bar.left() + 100, bar.top() + 10});
    EXPECT_TRUE(window.about_open);
    // None of these clicks touches a parameter, so the host must see no gesture.
    EXPECT_TRUE(gestures.calls.empty());
}

TEST_F(TitleBar, TempoStepsClampsAndResets) {
    // The tempo is locked while sync is on, so sync has to go off before any step can count.
    params->set_plain_at(p_sync, 0);
    const float cx = bar.right() - 258;
    const gui::Vec2 left{cx - 20, m()};
    const gui::Vec2 right{cx + 20, m()};
    click(left);
    EXPECT_EQ(params->plain(p_tempo), 119);
    click(right);
    click(right);
    EXPECT_EQ(params->plain(p_tempo), 121);

    // The wheel at the top: begin and end without a set.
    params->set_plain_at(p_tempo, 300);
    gestures.calls.clear();
    step({FrameDriver::move(right), FrameDriver::wheel({0, 1}, gui::WheelUnit::line)},
         [&](gui::Ui& ui) { draw(ui); });
    EXPECT_EQ(gestures.calls, (std::vector<Call>{{'b', tempo_id, 0}, {'e', tempo_id, 0}}));
    step({FrameDriver::wheel({0, -3}, gui::WheelUnit::line)}, [&](gui::Ui& ui) { draw(ui); });
    EXPECT_EQ(params->plain(p_tempo), 299) << "one step, however far the wheel went";
    // From 121 the first click gives 120 and the reset also gives 120; a second step instead would
    // show 119.
    params->set_plain_at(p_tempo, 121);

    // A double click: its first click steps, its second resets.
    step(FrameDriver::click(left), [&](gui::Ui& ui) { draw(ui); });
    // Both clicks go through step() because click() moves the time on by a second and would part
    // the pair.
    step(FrameDriver::click(left), [&](gui::Ui& ui) { draw(ui); });
    EXPECT_EQ(params->plain(p_tempo), 120);

    // A drag of 30 points to the right: one gesture, 10 BPM.
    params->set_plain_at(p_tempo, 120);
    gestures.calls.clear();
    run(drag(right, {30, 0}), [&](gui::Ui& ui) { draw(ui); });
    // The number of sets is left open, since drag() moves in two stages; only begin, at least one
    // set and end are required.
    ASSERT_GE(gestures.calls.size(), 3u);
    EXPECT_EQ(std::get<0>(gestures.calls.front()), 'b');
    EXPECT_EQ(std::get<0>(gestures.calls.back()), 'e');
    EXPECT_EQ(std::count_if(gestures.calls.begin(), gestures.calls.end(),
                            [](const Call& c) { return std::get<0>(c) == 'b'; }),
              1);
    // Exactly 130 also means that the release after a drag does not count as a click on the plus
    // side, which would give 131.
    EXPECT_EQ(params->plain(p_tempo), 130);

    // 30 right and 30 down cancel out.
    run(drag(right, {30, 30}), [&](gui::Ui& ui) { draw(ui); });
    // The distance is the way right minus the way down, 30 - 30 = 0 here, so upward movement
    // raises the tempo.
    EXPECT_EQ(params->plain(p_tempo), 130);
}

TEST_F(TitleBar, SyncedTempoCannotBeChanged) {
    ASSERT_TRUE(params->on(p_sync));
    click({bar.right() - 230, m()});
    EXPECT_TRUE(gestures.calls.empty());
    // The standalone program has no host to follow.
    window.standalone = true;
    // The window's flag alone unlocks the tempo; the recorder's own in_standalone stays false.
    click({bar.right() - 230, m()});
    EXPECT_EQ(params->plain(p_tempo), 121);
}

TEST_F(TitleBar, OutputJumpsToThePointerAndResets) {
    const gui::Rect out{{bar.right() - 146, m() - 11}, {bar.right() - 42, m() + 11}};
    // The track is inset 5 points at each end of the control, so its middle is exactly 0.5 in
    // normalized terms.
    const float l = out.left() + 5;
    const float w = out.width() - 10;
    click({l + w / 2, m()});
    ASSERT_EQ(gestures.calls.size(), 3u);
    EXPECT_EQ(gestures.calls[1], (Call{'s', output_id, 0.5}));
    EXPECT_NEAR(params->plain(p_output), -12, 1e-9);
    // A double click returns it to 0 dB.
    step(FrameDriver::click({l + 10, m()}), [&](gui::Ui& ui) { draw(ui); });
    // The first click of the pair jumps to 10 points along the track; the second must override
    // that with the reset.
    step(FrameDriver::click({l + 10, m()}), [&](gui::Ui& ui) { draw(ui); });
    EXPECT_NEAR(params->plain(p_output), 0, 1e-9);
}

TEST_F(TitleBar, ArrowsStepThroughTheFactoryPatches) {
    shared.engine_rate.store(0.0f);
    const Well well = patch_well(bar.left(), bar.right());
    // Nothing playing that the browser lists: "›" loads the first factory patch.
    info.name = "Init";
    click({well.name_right + 16, m()});
    ASSERT_TRUE(window.status);
    EXPECT_FALSE(window.status->is_error) << window.status->text;
    {
        // The bar is drawn from the test's own copy of the info, so the copy must be renewed for
        // the next click to start from the loaded patch. The inner block frees the lock before
        // that click, whose load changes the same shared value.
        std::lock_guard guard(shared.info.lock);
        info = shared.info.value;
    }
    EXPECT_EQ(info.name, factory_patches()[0].name);
    // From the first row "‹" goes to the last.
    click({well.left + 68, m()});
    std::lock_guard guard(shared.info.lock);
    EXPECT_EQ(shared.info.value.name, factory_patches()[factory_count - 1].name);
}
