/*
 * Drives the drawn controls of legacy panels with synthetic mouse events, and checks the helpers
 * beside them by what they return. For a click, a spec and a panel are looked up by legacy type
 * number, a switch is found through the name of its knob, and the pointer is moved, pressed and
 * released over it in separate frames. The knob turns gathered over those frames are then
 * compared. The other tests cover random step values, shortened value texts and the names of
 * switch faces.
 */
#include "kelplugin/editor/patch/panel_controls.hpp"

#include "kelvane_ui/testing/frame_driver.hpp"
#include "kelvane_ui/widgets/widgets.hpp"
#include "rovivev/manifest.hpp"

#include <gtest/gtest.h>

using namespace kelplugin::editor::patch;
using kelplugin::editor::panels::Panel;
using kelplugin::editor::panels::Switch;
using kelvane_ui::testing::FrameDriver;

namespace {

// Takes the first match in the manifest and gives null when no spec has this legacy type, so a
// caller must test the result before using it.
const rovivev::spec::Spec* legacy_spec(std::uint8_t type) {
    for (const rovivev::spec::Spec* s : rovivev::manifest::all())
        if (s->legacy && s->legacy_type == type)
            return s;
    return nullptr;
}

// The switch of a legacy panel whose knob has this name.
std::optional<Switch> switch_named(const Panel& panel, const rovivev::spec::Spec& spec,
                                   std::string_view name) {
    for (const auto& item : panel.items)
        if (const auto* s = std::get_if<Switch>(&item))
            if (s->param < spec.params.size() && spec.params[s->param].name == name)
                return *s;
    return std::nullopt;
}

// Presses and releases a switch of a module's legacy panel drawn at the origin.
KnobTurns press(const rovivev::spec::Spec& spec, const Panel& panel, const Switch& s) {
    rovivev::patch::Patch patch;
    const auto id = patch.add_module(spec, rovivev::patch::Area::voice, 0, 0, "Seq");
    // Kept across all four frames, so the caller gets the turns of the whole click in order. They
    // are not applied to the patch.
    KnobTurns turns;
    std::vector<Action> actions;
    bool hover = false;
    auto frame = [&](kelvane_ui::gui::Context& ctx) {
        auto ui = ctx.layer_ui(kelvane_ui::gui::Layer::middle);
        panel_controls(ui, id, spec, panel, patch, 0, {{0, 0}, 1.0f, nullptr}, turns, actions,
                       hover);
    };
    // With the origin at 0, 0 and a scale of 1, panel coordinates serve directly as pointer
    // positions.
    const kelvane_ui::gui::Vec2 at{s.x + s.width / 2.0f, s.y + 6.0f};
    FrameDriver d({800, 600});
    d.step({FrameDriver::move(at)}, frame);
    d.step({FrameDriver::press(at)}, frame);
    d.step({FrameDriver::release(at)}, frame);
    d.step({}, frame);
    return turns;
}

} // namespace

TEST(PanelControls, ClearOnTheNoteSequencerResetsItsSteps) {
    const rovivev::spec::Spec* spec = legacy_spec(121);
    const Panel* panel = kelplugin::editor::panels::panel(121);
    ASSERT_TRUE(spec && panel);
    const auto clear = switch_named(*panel, *spec, "Clr");
    ASSERT_TRUE(clear && clear->momentary);
    const KnobTurns turns = press(*spec, *panel, *clear);
    // Its own turn up and the 16 steps to their defaults (the patch is not
    // changed here, so the release finds it at rest already).
    ASSERT_EQ(turns.size(), 17u);
    EXPECT_EQ(turns[0].knob, clear->param);
    EXPECT_EQ(turns[0].value, spec->params[clear->param].max);
    for (std::size_t i = 0; i < 16; ++i) {
        EXPECT_EQ(turns[1 + i].knob, i);
        EXPECT_EQ(turns[1 + i].value, spec->params[i].default_);
    }

    // The same switch on a panel of another type turns only itself.
    Panel other = *panel;
    // Panel and spec both change type while the switch keeps its place, so only the type can
    // explain why the steps are left alone.
    other.type = 1;
    rovivev::spec::Spec plain = *spec;
    plain.legacy_type = 1;
    const KnobTurns own = press(plain, other, *clear);
    ASSERT_EQ(own.size(), 1u);
    EXPECT_EQ(own[0].knob, clear->param);
}

TEST(PanelControls, RandomStepsStayInRangeAndDiffer) {
    const std::vector<float> low(16, 10.0f);
    const auto notes = random_steps(121, 7, low);
    ASSERT_EQ(notes.size(), 16u);
    for (float v : notes) {
        EXPECT_GE(v, 0.0f);
        EXPECT_LE(v, 24.0f); // base clamp(10 - 12) = 0
    }
    std::vector<float> mid(16, 64.0f);
    for (float v : random_steps(121, 7, mid)) {
        // 64 - 12 = 52 and 64 + 12 = 76: away from the bottom end the base is not clamped.
        EXPECT_GE(v, 52.0f);
        EXPECT_LE(v, 76.0f);
    }
    const auto values = random_steps(145, 7, mid);
    EXPECT_TRUE(
        std::all_of(values.begin(), values.end(), [](float v) { return v >= 0 && v <= 127; }));
    // The arguments are the same both times, so the result must not depend on them alone.
    EXPECT_NE(values, random_steps(145, 7, mid));
}

TEST(PanelControls, ValueDisplayForms) {
    const float size = 7.5f;
    auto width = [&](std::string_view s) { return kelvane_ui::widgets::text_width(s, size); };
    struct Case {
        std::string text;
        float width;
        std::string shown;
    } cases[] = {
        {"440 Hz", width("440 Hz"), "440 Hz"},
        {"440 Hz", width("440Hz"), "440Hz"},
        {"440 Hz", width("440"), "440"},
        {"12.5 kHz", width("12.5k"), "12.5k"},
        {"12.5 ms", width("12.5ms"), "12.5ms"},
        {"12.5 ms", width("12.5m"), "12.5m"},
        {"12.5 ms", 1.0f, "12.5m"},
        {"-6.0 dB", 1.0f, "-6.0dB"},
        {"Sine", 1.0f, "Sine"},
    };
    // A width that exactly equals a form's own width still fits it. At width 1 nothing fits and
    // the shortest form is returned anyway, which for dB keeps the whole unit.
    for (const Case& c : cases)
        EXPECT_EQ(display_form(c.text, size, c.width), c.shown) << c.text << " in " << c.width;
}

TEST(PanelControls, FaceNames) {
    using kelplugin::editor::icons::Face;
    const Face faces[] = {Face::text("Saw"), Face::text("Sq")};
    EXPECT_EQ(face_name(faces, 0), "Saw");
    EXPECT_EQ(face_name(faces, 1), "Sq");
    // Past the last face the name is the position counted from one, so index 3 gives "4".
    EXPECT_EQ(face_name(faces, 3), "4");
    EXPECT_EQ(face_name({}, 0), "1");
}
