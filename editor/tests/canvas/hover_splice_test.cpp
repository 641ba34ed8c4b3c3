// The hover texts of jacks, knob rings and cables over the fixture patch, and
// where a dragged module would be spliced in.

#include "../patch/view_fixture.hpp"

#include "kelplugin/editor/canvas/geometry.hpp"
#include "kelplugin/editor/canvas/paint.hpp"
#include "kelvane_ui/testing/frame_driver.hpp"

#include <gtest/gtest.h>

using namespace kelplugin::editor::canvas;
namespace patch = kelplugin::editor::patch;
using kelvane_ui::testing::FrameDriver;

namespace {

// Fixture for the hover texts. The panels are placed from the patch and the cable curves from the
// panels, all at zoom 1. Members are initialised in the order they are declared, so p must stay
// above panels and panels above curves, or a later one would be built from a member that doesn't
// exist yet.
struct Hover : ::testing::Test {
    view_test::Fixture f;
    rovivev::patch::Patch p = f.patch();
    std::vector<PlacedPanel> panels =
        placed_panels(p, patch::layout(p, rovivev::patch::Area::voice), {10, 10}, 1.0f);
    std::vector<CableCurve> curves = cable_curves(p, panels, 1.0f);

    // Paints the jacks in one frame without input events and returns the hover text paint_jacks
    // gives back. The target is passed in directly, so no pointer has to be placed over a jack or
    // cable, and a new driver for each call keeps frames of one case out of the next.
    std::optional<std::string> text(MenuTarget target, bool cable_drag = false,
                                    std::optional<std::uint64_t> selected = std::nullopt,
                                    const Drag* drag = nullptr) {
        FrameDriver d;
        std::optional<std::string> out;
        d.step({}, [&](gui::Context& ctx) {
            gui::Ui ui = ctx.layer_ui(gui::Layer::middle);
            AreaView view{p, panels, curves, 1.0f, {{0, 0}, {800, 600}}, target, cable_drag, drag};
            view.selected_cable = selected;
            out = paint_jacks(ui.painter(), view);
        });
        return out;
    }
};

// Expected only after an input that names its cable; an input without one, or under a dragged
// cable end, shows its bare name.
const std::string ring_hint = "\nIts ring up or down (or Shift + drag): how much comes in. From "
                              "the jack: a cable carrying it";
const std::string knob_hint = "\nDrag up or down: how far it turns the knob";

TEST_F(Hover, TextsOfJacksKnobRingsAndCables) {
    struct Case {
        const char* what;
        MenuTarget target;
        bool cable_drag;
        std::optional<std::uint64_t> selected;
        std::optional<std::string> text;
    };
    // Jack takes the port before the module, Knob the module before the knob: Jack{1, 2, true} is
    // input 1 (Pitch) of module 2, while Knob{1, 0} is knob 0 of module 1. An expected nullopt
    // means no text at all, which differs from an empty one.
    const std::vector<Case> cases = {
        {"an output", {Jack{0, 3, false}}, false, {}, "LFO1: output Out"},
        {"an input with no cable", {Jack{1, 2, true}}, false, {}, "SVF1: input Pitch"},
        {"an input with a cable",
         {Jack{0, 2, true}},
         false,
         {},
         "SVF1: input In, from VCO1 Out at +100 %" + ring_hint},
        {"an input under a dragged cable end", {Jack{0, 2, true}}, true, {}, "SVF1: input In"},
        {"a knob ring",
         {MenuTarget::Knob{1, 0}},
         false,
         {},
         "VCO1: Pitch knob, from LFO1 Out at +50 %" + knob_hint},
        {"a knob ring of two cables names the later",
         {MenuTarget::Knob{2, 0}},
         false,
         {},
         "SVF1: Freq knob, from LFO1 Out at -50 % (and 1 more)" + knob_hint},
        {"a knob under a dragged cable end", {MenuTarget::Knob{2, 0}}, true, {}, "SVF1: Freq knob"},
        {"a cable", {MenuTarget::Cable{0}}, false, {}, "VCO1 to SVF1 In"},
        {"the selected cable",
         {MenuTarget::Cable{4}},
         false,
         4,
         "LFO1 to VCO1 Sync\nDrag it to another input, or away to remove it"},
        {"a cable that is gone", {MenuTarget::Cable{9}}, false, {}, std::nullopt},
        {"a module", {MenuTarget::Module{1}}, false, {}, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(text(c.target, c.cable_drag, c.selected), c.text);
    }
}

TEST_F(Hover, AnAmountBeingDraggedShowsItsCurrentValue) {
    // Cable 0 still has amount 1.0 in the patch, which reads +100 % in the cases above. The drag
    // carries 0.63, so +63 % shows that the text follows the drag and not the patch.
    const Drag drag{Drag::CableAmount{0, {}, 1.0f, 0.63f}};
    EXPECT_EQ(text({Jack{0, 2, true}}, false, {}, &drag),
              "SVF1: input In, from VCO1 Out at +63 %" + ring_hint);
}

TEST(Splice, OnlyTheFirstPanelUnderThePointerIsTried) {
    view_test::Fixture f;
    rovivev::patch::Patch p = f.patch();
    // A second filter, cabled to nothing, to be dropped onto others.
    const std::uint32_t loose =
        p.add_module(f.spec("kel/SVF"), rovivev::patch::Area::voice, 17, 20, "SVF");
    // Laid out after the loose filter is added, so that it has a panel too.
    const auto layout = patch::layout(p, rovivev::patch::Area::voice);
    std::vector<PlacedPanel> panels = placed_panels(p, layout, {0, 0}, 1.0f);
    const gui::Rect vco = panel_of(panels, 1)->rect;
    const gui::Vec2 on_vco = vco.center();
    const patch::Cell below_vco{0, bottom_row(p, *p.find(1))};

    // VCO1's audio output feeds SVF1: the loose filter fits in between.
    EXPECT_EQ(splice_at(p, panels, loose, on_vco), (SpliceSpot{1, below_vco}));
    // LFO1 only sends control signals, which the filter can't pass on.
    EXPECT_EQ(splice_at(p, panels, loose, panel_of(panels, 3)->rect.center()), std::nullopt);
    // A module with cables of its own is not spliced.
    EXPECT_EQ(splice_at(p, panels, 2, on_vco), std::nullopt);
    // Nothing under the pointer.
    EXPECT_EQ(splice_at(p, panels, loose, {5000, 5000}), std::nullopt);

    // LFO1's panel moved over VCO1's and tried first: no splice, though the
    // panel beneath would take one.
    std::vector<PlacedPanel> stacked = panels;
    // Works on a copy, leaving the order in panels as it was. Module 3 must be in the fixture
    // patch, as the iterator is used without a check against end().
    auto lfo = std::find_if(stacked.begin(), stacked.end(),
                            [](const PlacedPanel& pp) { return pp.module->id == 3; });
    // Both panels now cover on_vco, so only their order decides which is tried.
    lfo->rect = vco;
    // Brings LFO1's panel to the front and shifts those before it back by one, their order kept:
    // A, B, LFO1 becomes LFO1, A, B.
    std::rotate(stacked.begin(), lfo, lfo + 1);
    EXPECT_EQ(splice_at(p, stacked, loose, on_vco), std::nullopt);
}

} // namespace
