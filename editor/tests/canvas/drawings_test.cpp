// Native module screens: the list's hash, the area and resolution of a
// rendering, text alignment, and when a module's picture is rendered again,
// kept or dropped, with a native view standing in for a running module.

#include "kelplugin/editor/patch/drawings.hpp"

#include "kelvane_ui/testing/frame_driver.hpp"
#include "kelvane_ui/theme/active.hpp"
#include "native_host/views.hpp"

#include <gtest/gtest.h>

#include <latch>
#include <thread>

using namespace kelplugin::editor::patch;
namespace own_panels = kelplugin::editor::own_panels;
namespace theme = kelvane_ui::theme;
using kelvane_ui::testing::FrameDriver;

namespace {

TEST(ScreenDrawings, HashTakesWholeValues) {
    // Offset basis 0xcbf29ce484222325, prime 0x100000001b3; 1.0f is
    // 0x3f800000 and -2.5f 0xc0200000, each xored in whole.
    const float list[] = {1.0f, -2.5f};
    EXPECT_EQ(list_hash(list), 0x283327010ecb6fedull);
    // With no values there is no xor or multiply step, so the offset basis comes back unchanged.
    EXPECT_EQ(list_hash({}), 0xcbf29ce484222325ull);
    const float other[] = {-2.5f, 1.0f};
    EXPECT_NE(list_hash(other), list_hash(list));
}

// The left and top edges round down and the right and bottom edges round up, so no partly covered
// pixel is lost: 10.5 to 60.1 becomes 10 to 61. The result is then cut to the 200 by 80 panel.
// Where nothing usable remains, one pixel at the origin stands in, so the area is never empty.
TEST(ScreenDrawings, AreaIsCutToThePanel) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        const char* name;
        std::optional<veridu::ListClip> bounds;
        Covered want;
    } cases[] = {
        {"inside, widened to whole pixels",
         veridu::ListClip{10.5f, 4.2f, 60.1f, 30.9f},
         {10, 4, 61, 31}},
        {"beyond the panel", veridu::ListClip{-20, -5, 400, 90}, {0, 0, 200, 80}},
        {"no bounds", std::nullopt, {0, 0, 1, 1}},
        {"wholly outside", veridu::ListClip{300, 10, 350, 20}, {0, 0, 1, 1}},
        {"not a number", veridu::ListClip{nan, 0, 50, 50}, {0, 0, 1, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(drawing_area(c.bounds, 200, 80), c.want);
    }
}

// A longer side above 2048 lowers the scale for both sides: 2048 / 4000 = 0.512, and the height
// 100 × 0.512 = 51.2 rounds up to 52. Rounding up also gives the single pixel at scale 1.25 two
// pixels.
TEST(ScreenDrawings, ResolutionKeepsTheLongerSideTo2048) {
    struct Case {
        Covered area;
        float scale;
        Resolution want;
    } cases[] = {
        {{0, 0, 100, 50}, 2.0f, {2.0f, 200, 100}},
        {{0, 0, 4000, 100}, 1.0f, {0.512f, 2048, 52}},
        {{10, 10, 11, 11}, 1.25f, {1.25f, 2, 2}},
    };
    for (const Case& c : cases) {
        const Resolution r = resolution(c.area, c.scale);
        EXPECT_FLOAT_EQ(r.scale, c.want.scale);
        EXPECT_EQ(r.width, c.want.width);
        EXPECT_EQ(r.height, c.want.height);
    }
}

// For a 40 by 10 text, 0x2 gives half the width and 0x4 the whole width; with both set, 0x2 wins.
// Vertically 0x8 gives 0, 0x10 half the height and 0x20 the whole height, with 0x8 winning over
// 0x10. With none of these three the offset is 0.78 of the height.
TEST(ScreenDrawings, TextAlignmentOffsets) {
    const kelvane_ui::gui::Vec2 size{40, 10};
    struct Case {
        std::uint32_t flags;
        kelvane_ui::gui::Vec2 want;
    } cases[] = {
        {0x0, {0, 7.8f}},  {0x2, {20, 7.8f}}, {0x4, {40, 7.8f}},
        {0x6, {20, 7.8f}}, {0x8, {0, 0}},     {0x10, {0, 5}},
        {0x20, {0, 10}},   {0x18, {0, 0}},    {0x2 | 0x20, {20, 10}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flags);
        const auto got = text_offset(c.flags, size);
        EXPECT_FLOAT_EQ(got.x, c.want.x);
        EXPECT_FLOAT_EQ(got.y, c.want.y);
    }
}

// A running module's view whose drawing list the test sets; an empty list
// stands for a module that returns none.
struct FakeView {
    // Shared by every FakeView, because draw ignores its instance argument. The pointer draw hands
    // out points into this vector, so it is good only until the list is next changed.
    static inline std::vector<float> list;
    static const float* draw(void*, std::uint32_t* count) {
        *count = static_cast<std::uint32_t>(list.size());
        // An empty vector's data() need not be null, so the null has to be returned explicitly.
        return list.empty() ? nullptr : list.data();
    }

    std::shared_ptr<native_host::Slot> slot = std::make_shared<native_host::Slot>();
    std::uint64_t id = native_host::NEXT_VIEW.fetch_add(1);
    int instance = 0;

    FakeView() {
        auto library = std::make_shared<native_host::Library>();
        library->draw = draw;
        slot->library = library;
        slot->instance = &instance;
        native_host::VIEWS.insert(id, slot);
    }
    // The slot holds the address of this object's instance member, so its entry has to leave the
    // table before the object goes.
    ~FakeView() { native_host::VIEWS.remove(id); }
};

// A filled rectangle from (x0, y0) to (x1, y1) in one colour.
std::vector<float> filled_rect(float x0, float y0, float x1, float y1) {
    std::vector<float> body = {0, 0,    -1,   -1,                          // no clip
                               0, 0.8f, 0.2f, 0.2f, 1,                     // plain paint, colour a
                               0, 0,    0,    0,                           // colour b
                               1, 0,    0,    1,    0,  0,  0,  0,  0,  0, // matrix, ramp
                               4, 0,    x0,   y0,   x1, y0, x1, y1, x0, y1};
    // The header is 1 and the length of the body without the header, here 33, which makes 35
    // floats in all.
    std::vector<float> op = {1, static_cast<float>(body.size())};
    op.insert(op.end(), body.begin(), body.end());
    return op;
}

// Members are destroyed in reverse order, so the drawings go before the view they were made from,
// and the frame driver goes last.
struct Screens : ::testing::Test {
    FrameDriver d;
    FakeView view;
    Drawings drawings;
    own_panels::OwnPanel own;
    rovivev::patch::ModuleInst module;
    float zoom = 1.0f;

    Screens() {
        own.width = 200;
        own.height = 100;
        own.key = 77;
        module.id = 5;
        module.kind = "native/Test/Screen";
        FakeView::list = filled_rect(20, 10, 120, 60);
    }
    // The list is static and would otherwise carry over into the next test.
    ~Screens() override { FakeView::list.clear(); }

    // Counts texture uploads other than the font atlas. The driver's record adds up over frames,
    // so this is a running total: an unchanged number means the last frame rendered nothing.
    std::size_t renders() {
        std::size_t n = 0;
        for (const auto& [id, delta] : d.textures().set)
            n += id != kelvane_ui::gui::TextureId::font_atlas();
        return n;
    }
    std::size_t frame() {
        d.step({}, [&](kelvane_ui::gui::Context& ctx) {
            drawings.show(ctx.layer_painter(kelvane_ui::gui::Layer::middle), module, view.id, own,
                          {10, 10}, zoom);
        });
        return renders();
    }
};

TEST_F(Screens, RenderedOnlyWhenTheListScaleOrLookChanges) {
    EXPECT_EQ(frame(), 1u);
    EXPECT_EQ(frame(), 1u) << "same list, zoom and look";
    const Sketch& s = drawings.sketches.at(5);
    EXPECT_EQ(s.area, (Covered{20, 10, 120, 60}));
    // The area runs from 20 to 120 and from 10 to 60, so at zoom 1 the texture is 100 by 50; zoom
    // 2 doubles both sides while the area stays the same.
    EXPECT_EQ(s.texture.size(), (std::array<std::size_t, 2>{100, 50}));
    zoom = 2.0f;
    EXPECT_EQ(frame(), 2u) << "zoom";
    EXPECT_EQ(drawings.sketches.at(5).texture.size(), (std::array<std::size_t, 2>{200, 100}));
    EXPECT_EQ(frame(), 2u);
    {
        theme::WindowLook look;
        theme::WindowLook::Scope scope(look);
        theme::apply_here(theme::Theme::built_in()[2]);
        EXPECT_EQ(frame(), 3u) << "look";
    }
    // Any change of look from leaving the block above falls into the same frame as the new list,
    // so the total rises by one only.
    FakeView::list = filled_rect(20, 10, 150, 60);
    EXPECT_EQ(frame(), 4u) << "list";
    EXPECT_EQ(drawings.sketches.at(5).area, (Covered{20, 10, 150, 60}));
}

TEST_F(Screens, ABusyViewKeepsItsPictureAnIdleOneWithoutAListLosesIt) {
    EXPECT_EQ(frame(), 1u);
    // The first latch tells this thread that the slot's lock is taken, the second tells the holder
    // to let go. The frame in between must not wait for the lock: done is counted down only after
    // it returns, so waiting would hang the test.
    std::latch held(1), done(1);
    std::thread holder([&] {
        std::lock_guard lock(view.slot->lock);
        held.count_down();
        done.wait();
    });
    held.wait();
    // A different list would cause a second render if it were read, so a total still at 1 shows
    // that the busy view was left alone.
    FakeView::list = filled_rect(0, 0, 10, 10);
    EXPECT_EQ(frame(), 1u);
    EXPECT_TRUE(drawings.sketches.contains(5)) << "busy: kept";
    done.count_down();
    // Joining makes sure the lock is free again, so the next frame finds the view idle and its
    // missing list counts.
    holder.join();
    FakeView::list.clear();
    frame();
    EXPECT_FALSE(drawings.sketches.contains(5)) << "no list and not busy";
}

TEST(ScreenDrawingsCache, PrunedOnlyWhenItHoldsMoreThanThePatchHasModules) {
    rovivev::patch::Patch patch;
    for (std::uint32_t id : {1u, 2u}) {
        rovivev::patch::ModuleInst m;
        m.id = id;
        patch.modules.push_back(m);
    }
    Drawings drawings;
    // Indexing creates an empty entry. Module 9 is not in the patch, yet two entries for two
    // modules do not exceed the limit, so it survives the first prune.
    drawings.sketches[1];
    drawings.sketches[9];
    drawings.prune(patch);
    EXPECT_EQ(drawings.sketches.size(), 2u) << "no more entries than modules";
    // The third entry exceeds the two modules, so this prune drops both 8 and 9 and keeps 1.
    drawings.sketches[8];
    drawings.prune(patch);
    EXPECT_EQ(drawings.sketches.size(), 1u);
    EXPECT_TRUE(drawings.sketches.contains(1));
}

} // namespace
