// The canvas's context menus clicked through in a headless GUI: each row of
// the module, spot, jack and cable menus probed from the top, and what each
// pick leaves behind (actions, the clipboard, a rename or a make request).

#include "../module_options/fake_native.hpp"
#include "../patch/view_fixture.hpp"
#include "voice_spots.hpp"

#include "kelplugin/editor/canvas/geometry.hpp"
#include "kelplugin/editor/patch/clipboard.hpp"
#include "kelvane_ui/gui/context.hpp"
#include "kelvane_ui/testing/frame_driver.hpp"

#include <gtest/gtest.h>

#include <sstream>

using namespace kelplugin::editor::patch;
namespace canvas = kelplugin::editor::canvas;
namespace gui = kelvane_ui::gui;
using kelvane_ui::testing::FrameDriver;

namespace {

std::string ids(const auto& list) {
    std::ostringstream out;
    for (auto i : list)
        out << ' ' << i;
    return out.str();
}

// What a menu pick did, in a few words.
std::string outcome(const Action& a) {
    return std::visit(
        [](const auto& k) -> std::string {
            using T = std::decay_t<decltype(k)>;
            if constexpr (std::is_same_v<T, Action::RemoveCables>)
                return "remove cables" + ids(k.cables);
            else if constexpr (std::is_same_v<T, Action::Delete>)
                return "delete" + ids(k.modules);
            else if constexpr (std::is_same_v<T, Action::Paste>)
                return "paste " + std::to_string(k.clip.modules.size());
            else if constexpr (std::is_same_v<T, Action::Amount>)
                return "amount";
            else
                return "other";
        },
        a.kind);
}

struct Menus : ::testing::Test {
    view_test::Fixture f;
    FrameDriver d{{900, 800}};
    PatchView v = f.view();
    std::vector<Action> actions;
    std::vector<KnobTurn> edits;
    AreaFrame last;
    std::vector<std::uint32_t> selection; // set again before each menu opens
    std::uint64_t variation = 0;          // the variation on screen
    const gui::Rect voice{{0, 0}, {900, 800}};

    void step(std::vector<gui::Event> events) {
        d.step(std::move(events), [&](gui::Context& ctx) {
            gui::Ui ui = ctx.layer_ui(gui::Layer::middle);
            last = v.area_canvas(ui, voice, Area::voice, false, false, variation, actions, edits);
        });
    }
    std::vector<canvas::PlacedPanel> panels() { return canvas_test::voice_panels(*v.patch); }
    gui::Vec2 jack(std::uint32_t module, bool input, std::uint64_t port) {
        return canvas_test::jack_centre(*v.patch, module, input, port);
    }
    gui::Vec2 title_of(std::uint32_t module) { return canvas_test::title_spot(*v.patch, module); }
    void right_click(gui::Vec2 at) {
        step({FrameDriver::move(at)});
        step(FrameDriver::click(at, gui::PointerButton::secondary));
        step({}); // a new popup is measured in its first frame
    }

    // Opens the menu at `at` again for each height below it and clicks there;
    // returns what the picks did, each run of equal results once.
    std::vector<std::string> probe(gui::Vec2 at, float depth) {
        std::vector<std::string> rows;
        const std::size_t copies = d.copied().size();
        std::size_t seen_copies = copies;
        for (float dy = 4; dy < depth; dy += 3) {
            if (!selection.empty())
                v.selection = selection;
            right_click(at);
            actions.clear();
            v.canvas_state.rename.reset();
            step(FrameDriver::click(at + gui::Vec2{30, dy}));
            std::string got;
            if (d.copied().size() > seen_copies) {
                got = "copy";
                seen_copies = d.copied().size();
            }
            for (const Action& a : actions)
                got += (got.empty() ? "" : ", ") + outcome(a);
            if (v.canvas_state.rename)
                got = "rename " + std::to_string(v.canvas_state.rename->module);
            if (last.make)
                got = "make" + ids(*last.make);
            if (!got.empty() && (rows.empty() || rows.back() != got))
                rows.push_back(got);
            // Out of the menu: close it without a pick.
            step({FrameDriver::key(gui::Key::Escape)});
        }
        return rows;
    }
};

TEST_F(Menus, ModuleMenu) {
    // LFO1 drives cables 1 to 4.
    const std::vector<std::string> rows = probe(title_of(3), 200);
    EXPECT_EQ(rows, (std::vector<std::string>{"rename 3", "copy", "copy, delete 3", "paste 1",
                                              "make 3", "delete 3", "remove cables 1 2 3 4"}));
}

// Escape closes the canvas's menu, and the click after it selects as any
// click does; a right-click on another module while a menu is open opens
// that module's menu at once.
TEST_F(Menus, EscapeAndRightClicksElsewhere) {
    right_click(title_of(3));
    step({FrameDriver::key(gui::Key::Escape), FrameDriver::key(gui::Key::Escape, false)});
    step({FrameDriver::move(title_of(2))});
    step(FrameDriver::click(title_of(2)));
    EXPECT_EQ(v.selection, std::vector<std::uint32_t>{2});

    right_click(title_of(3));
    right_click(title_of(2));
    step(FrameDriver::click(title_of(2) + gui::Vec2{30, 6}));
    ASSERT_TRUE(v.canvas_state.rename) << "the first row of the second menu";
    EXPECT_EQ(v.canvas_state.rename->module, 2u);
}

TEST_F(Menus, CutThenPasteOnTheSpot) {
    selection = {1, 2, 3};
    std::vector<std::string> rows = probe(title_of(3), 70);
    ASSERT_GE(rows.size(), 3u);
    EXPECT_EQ(rows[2], "copy, delete 1 2 3");
    const auto clip = clipboard();
    ASSERT_TRUE(clip);
    EXPECT_EQ(clip->patch.modules.size(), 3u);
    // Right of the modules: the spot menu offers the three first.
    selection.clear();
    rows = probe({850, 300}, 20);
    EXPECT_EQ(rows, std::vector<std::string>{"paste 3"});
}

TEST_F(Menus, JackMenus) {
    struct Case {
        const char* what;
        gui::Vec2 at;
        std::vector<std::string> rows;
    };
    const std::vector<Case> cases = {
        {"an output with four cables",
         jack(3, false, 0),
         {"remove cables 1", "remove cables 2", "remove cables 3", "remove cables 4",
          "remove cables 1 2 3 4"}},
        {"an output with none", jack(2, false, 0), {}},
        // A click on the amount slider sets it live, then for good.
        {"an input with one", jack(2, true, 0), {"amount, amount", "remove cables 0"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(probe(c.at, 160), c.rows);
    }
}

TEST_F(Menus, ACableMenuOnTheCable) {
    auto p = panels();
    const gui::Vec2 on = canvas::curve_at(canvas::cable_curves(*v.patch, p, 1.0f)[0].points, 0.5f);
    EXPECT_EQ(probe(on, 30), std::vector<std::string>{"remove cables 0"});
}

} // namespace

namespace {

// The fixture with a native module of the option-menu kind (id 50, right of
// the others), whose knob 0 reads 0.4 as stored and 0.9 in variation 1.
struct NativeMenus : Menus {
    fake_native::Registered kind;
    static constexpr std::uint32_t native = 50;
    NativeMenus() {
        rovivev::patch::ModuleInst m;
        m.kind = kind.kind;
        m.id = native;
        m.area = Area::voice;
        m.params = {0.4f, 0.0f};
        m.text = "mode=slow level=0.40";
        m.set_place(3 * 17, 0);
        v.patch->modules.push_back(m);
        v.patch->variations.resize(2);
        v.patch->set_param(1, native, 0, 0.9f);
    }
};

} // namespace

// Native entries act on their module alone: with a selection they were shown
// under Copy, Cut and Delete, which act on all. The face takes the knob values
// on screen, and lives only while the menu is open.
TEST_F(NativeMenus, OwnEntriesOnlyForTheModuleAloneAndWhileOpen) {
    struct Case {
        const char* what;
        std::vector<std::uint32_t> selection;
        std::uint64_t variation;
        std::optional<float> face_knob; // none: no own entries
    };
    const Case cases[] = {
        {"one of a selection of two", {native, 3}, 0, std::nullopt},
        {"alone, stored values", {}, 0, 0.4f},
        {"alone, variation 1 on screen", {}, 1, 0.9f},
        {"selected alone", {native}, 1, 0.9f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        variation = c.variation;
        v.selection = c.selection;
        right_click(title_of(native));
        ASSERT_EQ(v.canvas_state.menu_target,
                  canvas::MenuTarget{canvas::MenuTarget::Module{native}});
        EXPECT_EQ(v.options.has_value(), c.face_knob.has_value());
        if (c.face_knob && v.options) {
            ASSERT_FALSE(v.options->params.empty());
            EXPECT_EQ(v.options->params[0], *c.face_knob);
        }
        // A click outside closes the menu.
        step(FrameDriver::click({880, 780}));
        step({});
        EXPECT_FALSE(v.options);
    }
}
