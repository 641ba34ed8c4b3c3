// The module clip: its text, reading it back, and where pastes and duplicates
// land.

#include "kelplugin/editor/patch/clipboard.hpp"
#include "kelvane_ui/testing/frame_driver.hpp"
#include "view_fixture.hpp"

#include <gtest/gtest.h>

#include <thread>

using namespace kelplugin::editor::patch;
using rovivev::patch::Patch;
using view_test::Fixture;

namespace {

// Two modules: a VCO and an instance of a composite made of one OscB, joined
// by one cable; the OscB's own cable to a module left behind.
Patch two_modules(Fixture& f) {
    // The modules get the ids 1, 2 and 3 in the order they are added. Grouping module 2 then
    // replaces it with the composite's instance, which gets id 4.
    Patch p;
    p.add_module(f.spec("kel/VCO"), Area::voice, 0, 0, "VCO");
    p.add_module(f.spec("OscB"), Area::voice, 17, 0, "OscB");
    p.add_module(f.spec("kel/Mixer"), Area::voice, 34, 0, "Mixer");
    std::uint32_t solo =
        *p.group(p.define_named("Solo", "custom", std::vector<std::uint32_t>{2},
                                std::vector<rovivev::composite::Pick>{
                                    {{rovivev::composite::Endpoint::Kind::Output, 2, 0}, "Out"}},
                                0),
                 std::vector<std::uint32_t>{2});
    rovivev::patch::CableSpec c;
    c.from = solo;
    c.to = 1;
    // The cable's ports keep their defaults, so both cables run from port 0 to port 0. The second
    // one goes from the VCO to the Mixer, and since the Mixer isn't in the clip, that cable must
    // not be either.
    p.cables.push_back(c);
    c.from = 1;
    c.to = 3;
    p.cables.push_back(c);
    return p;
}

// The clip of the VCO and the composite instance.
std::optional<std::string> two_module_text(Fixture& f) {
    Patch p = two_modules(f);
    // The ids are out of order and 99 doesn't exist. The clip still lists the VCO first, as the
    // patch does, and passes over the unknown id.
    return clip_text(p.extract(std::vector<std::uint32_t>{4, 1, 99}));
}

// The text must match to the byte, so the pieces join without white space. The instance is written
// at [1,0] although the OscB it replaces was added at x = 17: a position in the text counts
// columns of 17. The OscB itself appears only inside the composite's definition.
constexpr std::string_view two_module_clip =
    R"({"kelvane_modules":1,"patch":{"name":"","modules":[{"kind":"kel/VCO","id":1,"name":"VCO1",)"
    R"("pos":[0,0],"params":[0.0,0.0,1.0,1.0,0.5,0.0],"modes":[1]},{"kind":"composite/Solo",)"
    R"("id":4,"name":"Solo1","pos":[1,0],"params":[]}],"cables":[{"from":4,"from_port":0,"to":1,)"
    R"("to_port":0}],"morphs":[],"variations":[],"composites":[{"name":"Solo","modules":[{"kind":)"
    R"("OscB","id":2,"type_id":7,"name":"OscB1","pos":[0,0],"params":[64.0,100.0],"modes":[0]}],)"
    R"("cables":[],"inputs":[],"outputs":[{"name":"Out","from":[2,0]}],"params":[]}]}})";

} // namespace

TEST(ClipText, CompactWithTheMarkerFirstAndTheCompositeDefinition) {
    Fixture f;
    EXPECT_EQ(two_module_text(f), std::optional<std::string>(two_module_clip));
}

TEST(ReadClip, AcceptsOnlyWholeClipsWithModules) {
    Fixture f;
    const std::string text(two_module_clip);
    // Cuts the bare patch out of the clip: 29 characters up to and including the colon after
    // "patch", and the closing brace at the end, 30 in all. A change to the marker's text or its
    // number of digits moves this cut.
    const std::string patch_text = text.substr(29, text.size() - 30);
    // A patch that is well formed but has no modules, so it is refused for being empty and not for
    // its form.
    const std::string empty_patch =
        R"({"name":"","modules":[],"cables":[],"morphs":[],"variations":[]})";
    struct Case {
        const char* name;
        std::string text;
        // The marker to be read, or nothing where the text must be refused. Markers other than 1
        // are accepted and handed on, but they must fit an unsigned 32-bit number: 4294967296 is
        // one too many. White space at the end is allowed, so the padded last case fails by its
        // length alone.
        std::optional<std::uint32_t> marker;
    } cases[] = {
        {"the clip", text, 1},
        {"keys swapped, white space around, marker 7",
         " \n\t{\"patch\":" + patch_text + ", \"kelvane_modules\": 7}\r\n ", 7},
        {"the array form", "[1," + patch_text + "]", 1},
        {"another key is skipped",
         R"({"kelvane_modules":1,"more":[1,{"a":2}],"patch":)" + patch_text + "}", 1},
        {"trailing text", text + " x", std::nullopt},
        {"two clips", text + text, std::nullopt},
        {"a plain word", "hello", std::nullopt},
        {"nothing", "   ", std::nullopt},
        {"a patch without the marker", patch_text, std::nullopt},
        {"no patch", R"({"kelvane_modules":1})", std::nullopt},
        {"a marker below zero", R"({"kelvane_modules":-1,"patch":)" + patch_text + "}",
         std::nullopt},
        {"a marker as text", R"({"kelvane_modules":"1","patch":)" + patch_text + "}", std::nullopt},
        {"a marker beyond 32 bits", R"({"kelvane_modules":4294967296,"patch":)" + patch_text + "}",
         std::nullopt},
        {"a key twice", R"({"kelvane_modules":1,"kelvane_modules":1,"patch":)" + patch_text + "}",
         std::nullopt},
        {"an array of three", "[1," + patch_text + ",2]", std::nullopt},
        {"an array of one", "[1]", std::nullopt},
        {"a patch the reader refuses", R"({"kelvane_modules":1,"patch":{"modules":7}})",
         std::nullopt},
        {"no modules", R"({"kelvane_modules":1,"patch":)" + empty_patch + "}", std::nullopt},
        {"longer than a clip may be", text + std::string(max_clip_bytes, ' '), std::nullopt},
    };
    for (const Case& c : cases) {
        std::optional<Clip> clip = read_clip(c.text);
        EXPECT_EQ(clip.has_value(), c.marker.has_value()) << c.name;
        // A clip that was wrongly taken or refused has been reported above; this keeps the loop
        // from reading an empty value and lets the other cases run.
        if (clip && c.marker) {
            EXPECT_EQ(clip->marker, *c.marker) << c.name;
            // Each accepted form holds the same patch, so the modules and the composite's
            // definition must come through whole whatever the wrapping.
            EXPECT_EQ(clip->patch.modules.size(), 2u) << c.name;
            EXPECT_EQ(clip->patch.composites.size(), 1u) << c.name;
        }
    }
}

// A pointer over an area decides both the area and the cell, whatever area is current. Without
// one, the paste goes to the top row of the current area, at the first column of 17 right of its
// modules. With a module at 52, the right edge is 69, which rounds up to 85. Cells are held to 0
// to 2175 across and 0 to 127 down, so beside a module at 2175 the spot stays at 2175.
TEST(PasteSpot, UnderThePointerOrRightOfTheArea) {
    Fixture f;
    struct Case {
        const char* name;
        bool with_patch;
        std::optional<PointerSpot> pointer;
        Area current;
        // Alters the patch before the spot is asked for; null leaves the fixture's patch as it is.
        std::function<void(Patch&)> change;
        PasteSpot spot;
    } cases[] = {
        {"pointer over the FX area",
         true,
         PointerSpot{Area::fx, 500, 100},
         Area::voice,
         nullptr,
         {Area::fx, {32, 6}}},
        {"pointer far right and below",
         true,
         PointerSpot{Area::voice, 1e6f, 1e6f},
         Area::fx,
         nullptr,
         {Area::voice, {2175, 127}}},
        {"pointer left and above",
         true,
         PointerSpot{Area::voice, -40, -3},
         Area::fx,
         nullptr,
         {Area::voice, {0, 0}}},
        {"right of column 2", true, std::nullopt, Area::voice, nullptr, {Area::voice, {51, 0}}},
        {"right of an exact x",
         true,
         std::nullopt,
         Area::voice,
         [](Patch& p) { p.find(3)->set_place(52, 9); },
         {Area::voice, {85, 0}}},
        {"right of the FX module", true, std::nullopt, Area::fx, nullptr, {Area::fx, {17, 0}}},
        {"an empty area",
         true,
         std::nullopt,
         Area::fx,
         [](Patch& p) { p.remove_module(257); },
         {Area::fx, {0, 0}}},
        {"unplaced modules only",
         true,
         std::nullopt,
         Area::fx,
         [](Patch& p) { p.find(257)->pos.reset(); },
         {Area::fx, {0, 0}}},
        {"the far right column",
         true,
         std::nullopt,
         Area::voice,
         [](Patch& p) { p.find(3)->set_place(2175, 0); },
         {Area::voice, {2175, 0}}},
        {"no patch", false, std::nullopt, Area::fx, nullptr, {Area::fx, {0, 0}}},
    };
    for (const Case& c : cases) {
        // A new view for each case, so a module moved or removed in one doesn't reach the next.
        PatchView v = f.view();
        if (!c.with_patch)
            v.patch.reset();
        else if (c.change)
            c.change(*v.patch);
        v.pointer_spot = c.pointer;
        v.current_area = c.current;
        EXPECT_EQ(v.paste_spot(), c.spot) << c.name;
    }
}

TEST(Duplicate, StartsRightOfTheChosenModulesInTheirTopRow) {
    Fixture f;
    PatchView v = f.view();
    // Module 1 has the top row, 4, and module 3 the right edge, 17 + 17 = 34. The copy starts at
    // 34, 4, taking one coordinate from each.
    v.patch->find(1)->set_place(0, 4);
    v.patch->find(3)->set_place(17, 7);
    std::optional<Action> a = v.duplicate(std::vector<std::uint32_t>{3, 1, 99});
    ASSERT_TRUE(a);
    const auto& paste = std::get<Action::Paste>(a->kind);
    EXPECT_EQ(paste.area, Area::voice);
    EXPECT_EQ(paste.place, (Cell{34, 4}));
    // The order of the chosen ids and the unknown 99 leave no trace in the clip.
    EXPECT_EQ(paste.clip, v.patch->extract(std::vector<std::uint32_t>{1, 3}));

    auto fx = v.duplicate(std::vector<std::uint32_t>{257});
    ASSERT_TRUE(fx);
    EXPECT_EQ(std::get<Action::Paste>(fx->kind).area, Area::fx);
    EXPECT_EQ(std::get<Action::Paste>(fx->kind).place, (Cell{17, 0}));

    EXPECT_FALSE(v.duplicate(std::vector<std::uint32_t>{99}));
    // Without a position there is no edge to start from, so a module that isn't placed gives no
    // duplicate.
    v.patch->find(2)->pos.reset();
    EXPECT_FALSE(v.duplicate(std::vector<std::uint32_t>{2}));
    v.patch.reset();
    EXPECT_FALSE(v.duplicate(std::vector<std::uint32_t>{1}));
}

TEST(Copy, GoesToTheSystemClipboardAndTheProcessWideOne) {
    Fixture f;
    PatchView v = f.view();
    v.patch = two_modules(f);
    kelvane_ui::testing::FrameDriver d;
    d.step({}, [&](kelvane_ui::gui::Context& ctx) {
        v.copy(ctx, std::vector<std::uint32_t>{1, 4});
    });
    // The driver keeps each text that was copied, in order, which is what the count at the end of
    // this test relies on.
    ASSERT_EQ(d.copied(), std::vector<std::string>{std::string(two_module_clip)});
    std::optional<Clip> clip = clipboard();
    ASSERT_TRUE(clip);
    EXPECT_EQ(clip->patch.modules.size(), 2u);

    // A copy of no modules still replaces the text, which no paste takes.
    d.step({}, [&](kelvane_ui::gui::Context& ctx) { v.copy(ctx, std::vector<std::uint32_t>{99}); });
    // The stored text is there but holds no modules, and read_clip refuses such a clip. The
    // earlier clip must not come back in its place.
    EXPECT_FALSE(clipboard());
    {
        // The text is shared by the whole process, so reading it directly takes its lock. The
        // inner block gives the lock back before the next copy.
        std::lock_guard guard(CLIPBOARD.lock);
        EXPECT_TRUE(CLIPBOARD.text);
    }

    // Without a patch nothing is copied.
    PatchView closed;
    d.step({},
           [&](kelvane_ui::gui::Context& ctx) { closed.copy(ctx, std::vector<std::uint32_t>{1}); });
    // Two texts in all: the clip and the empty copy. The view without a patch added none.
    EXPECT_EQ(d.copied().size(), 2u);
}

TEST(Copy, AClipCopiedInOneViewPastesInAnother) {
    Fixture f;
    PatchView source = f.view();
    kelvane_ui::testing::FrameDriver d;
    d.step({}, [&](kelvane_ui::gui::Context& ctx) {
        source.copy(ctx, std::vector<std::uint32_t>{1, 2});
    });

    PatchView target;
    target.patch = Patch{};
    target.published_seen = 3;
    kelplugin::Shared shared;
    // The paste runs on another thread to show that the clipboard belongs to the process and not
    // to one thread or view. A failed assertion in here only leaves the lambda; the module count
    // after the join then fails the test.
    std::thread other([&] {
        std::optional<Clip> clip = clipboard();
        ASSERT_TRUE(clip);
        PasteSpot spot = target.paste_spot();
        target.apply(Action::Paste{std::move(clip->patch), spot.area, spot.place}, shared, 0.0);
    });
    // The target is read only after the join, so the two threads never use it at the same time.
    other.join();
    ASSERT_EQ(target.patch->modules.size(), 2u);
    EXPECT_EQ(target.patch->cables.size(), 1u);
    // The pasted modules become the selection. In an empty patch they get the ids 1 and 2, and the
    // cable between them comes along.
    EXPECT_EQ(target.selection, (std::vector<std::uint32_t>{1, 2}));
    EXPECT_EQ(target.patch->modules[0].name, "VCO1");
}
