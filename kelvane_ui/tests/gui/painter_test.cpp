/*
 * Drives drawing and widget code frame by frame with made-up input, then checks the meshes,
 * texture changes and widget responses that come out. A test passes a callback to a FrameDriver,
 * which runs it with the events given for that step; afterwards the test reads the driver's output
 * or the variables the callback captured. Widget tests run a frame before sending input, and often
 * one after it, so that the interface exists when the pointer arrives and has settled when it is
 * checked. The tests share no state, as they build their own driver or texture store.
 */
#include "kelvane_ui/testing/frame_driver.hpp"
#include "kelvane_ui/theme/color.hpp"

#include <imgui.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <utility>

namespace kelvane_ui::gui {
namespace {

using testing::FrameDriver;

// Joins the vertices of the driver's meshes in drawing order. Texture and clip are lost on the
// way, so this suits tests that draw a single shape and need only positions and colours.
std::vector<Vertex> all_vertices(const FrameDriver& d) {
    std::vector<Vertex> out;
    for (const auto& m : d.meshes())
        out.insert(out.end(), m.vertices.begin(), m.vertices.end());
    return out;
}

// Theme colours are premultiplied; the library's vertices carry straight
// alpha, so the painter converts at the boundary.
TEST(Painter, ColoursBecomeStraightAtTheBoundary) {
    FrameDriver d;
    // The bytes read red, green, blue, alpha from the top, so alpha is 0x52, or 82 of 255.
    const theme::Bits dim = 0x2b241a52; // translucent
    const Color32 premultiplied = theme::gui_color(dim);
    // Makes sure the input really is premultiplied: by plain multiplication red 43 becomes about
    // 43 * 82 / 255 = 14. With a straight colour here, a painter that converts nothing would pass
    // too.
    ASSERT_LT(premultiplied.r, 0x2b);
    d.step({}, [&](Context& ctx) {
        ctx.layer_painter(Layer::middle).rect_filled({{10, 10}, {50, 50}}, 0, premultiplied);
    });
    auto vs = all_vertices(d);
    ASSERT_FALSE(vs.empty());
    bool found = false;
    for (const auto& v : vs) {
        if (v.color[3] != 0x52)
            continue;
        // Without this flag the loop would pass with nothing checked if no vertex had the expected
        // alpha.
        found = true;
        // Eight-bit rounding on the way there and back can cost a step: green 36 is stored as
        // about 12, which divides back to 37.
        EXPECT_LE(std::abs(v.color[0] - 0x2b), 1);
        EXPECT_LE(std::abs(v.color[1] - 0x24), 1);
        EXPECT_LE(std::abs(v.color[2] - 0x1a), 1);
    }
    EXPECT_TRUE(found);
}

TEST(Painter, BlurredRectFadesAcrossTheBlurWidth) {
    FrameDriver d;
    d.step({}, [&](Context& ctx) {
        ctx.layer_painter(Layer::middle)
            .blurred_rect({{100, 100}, {200, 150}}, 8, {0, 0, 0, 255}, 20);
    });
    auto vs = all_vertices(d);
    // Both boxes start inside out, so the first vertex sets both corners. A box that gets no
    // vertex stays inverted and fails the comparison below.
    Rect solid{{1e9f, 1e9f}, {-1e9f, -1e9f}};
    Rect faded = solid;
    for (const auto& v : vs) {
        Rect& r = v.color[3] == 255 ? solid : faded;
        // The fade comes from interpolating between opaque and clear vertices, so no alpha in
        // between may appear.
        ASSERT_TRUE(v.color[3] == 255 || v.color[3] == 0);
        r.min = {std::min(r.min.x, v.pos.x), std::min(r.min.y, v.pos.y)};
        r.max = {std::max(r.max.x, v.pos.x), std::max(r.max.y, v.pos.y)};
    }
    // The blur width straddles the edge, half on either side: with 20, the solid part starts 10
    // inside (100 to 110) and the fade ends 10 outside (100 to 90).
    EXPECT_EQ(solid, (Rect{{110, 110}, {190, 140}}));
    EXPECT_EQ(faded, (Rect{{90, 90}, {210, 160}}));
}

TEST(Painter, StrokeLiesInsideTheEdge) {
    FrameDriver d;
    // Anti-aliasing adds a soft fringe beyond the line, which would blur the bounds checked below.
    // Dear ImGui takes this setting over when a frame begins, so it is changed in a frame before
    // the one that draws.
    d.step({}, [](Context&) { ImGui::GetStyle().AntiAliasedLines = false; });
    d.step({}, [&](Context& ctx) {
        ctx.layer_painter(Layer::middle)
            .rect_stroke({{10, 10}, {60, 40}}, 0, {2, {255, 255, 255, 255}});
    });
    auto vs = all_vertices(d);
    ASSERT_FALSE(vs.empty());
    for (const auto& v : vs) {
        // A stroke 2 wide centred on the edge would reach 9 and 61, and fail here.
        EXPECT_GE(v.pos.x, 10);
        EXPECT_LE(v.pos.x, 60);
        EXPECT_GE(v.pos.y, 10);
        EXPECT_LE(v.pos.y, 40);
    }
}

TEST(Painter, ClipAndImage) {
    FrameDriver d;
    // Declared outside the callback because a handle frees its texture when dropped, and the id is
    // still needed after the frame.
    TextureHandle tex;
    d.step({}, [&](Context& ctx) {
        tex = ctx.load_texture("picture", ColorImage(4, 2, {9, 9, 9, 255}),
                               {.wrap = TextureWrap::repeat});
        Painter p = ctx.layer_painter(Layer::middle).with_clip_rect({{0, 0}, {100, 100}});
        // The texture coordinates run to 2 across, so the picture appears twice side by side; that
        // relies on the repeat wrap set at loading.
        p.image(tex.id(), {{10, 20}, {30, 40}}, {{0, 0}, {2, 1}}, {255, 255, 255, 255});
    });
    bool found = false;
    for (const auto& m : d.meshes()) {
        if (m.texture != tex.id())
            continue;
        found = true;
        EXPECT_EQ(m.clip, (Rect{{0, 0}, {100, 100}}));
        ASSERT_EQ(m.vertices.size(), 4u);
        // The third vertex is the corner opposite the first, so it carries the far end of the
        // texture coordinates.
        EXPECT_EQ(m.vertices[2].uv, (Vec2{2, 1}));
        EXPECT_EQ(m.indices.size(), 6u);
    }
    EXPECT_TRUE(found);
}

// Turned text keeps its top-left corner and swings about it: a quarter turn
// clockwise runs the line down the screen with its glyphs left of the corner.
TEST(Painter, TextTurnsAboutItsCorner) {
    // Angles are in radians. The bounds leave half a pixel of slack on the sides that meet the
    // corner, and ample room along the line, so they don't depend on exact glyph sizes.
    struct Case {
        float angle;
        Rect within; // where every glyph corner lies, around the corner (100, 100)
    } cases[] = {
        {0.0f, {{99.5f, 99.5f}, {400, 130}}},
        {1.5707964f, {{70, 99.5f}, {100.5f, 400}}},
        {3.1415927f, {{-200, 70}, {100.5f, 100.5f}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.angle);
        FrameDriver d;
        d.step({}, [&](Context& ctx) {
            ctx.layer_painter(Layer::middle)
                .text_rotated({100, 100}, c.angle, "Wide text", FontId::proportional(14),
                              {255, 255, 255, 255});
        });
        auto vs = all_vertices(d);
        // "Wide text" has eight visible letters with four corners each; the space need not produce
        // any.
        ASSERT_GE(vs.size(), 4u * 8);
        Rect ink{{1e9f, 1e9f}, {-1e9f, -1e9f}};
        for (const auto& v : vs) {
            EXPECT_TRUE(c.within.contains(v.pos)) << v.pos.x << ", " << v.pos.y;
            ink.min = {std::min(ink.min.x, v.pos.x), std::min(ink.min.y, v.pos.y)};
            ink.max = {std::max(ink.max.x, v.pos.x), std::max(ink.max.y, v.pos.y)};
        }
        // The line's length lies along the turned direction.
        const bool upright = c.angle < 1.0f || c.angle > 3.0f;
        EXPECT_EQ(ink.width() > ink.height(), upright);
    }
}

TEST(Textures, StoreRecordsEachFramesChanges) {
    FrameDriver d;
    d.step({}, [](Context&) {});
    // The first frame brings the font atlas as texture 0.
    ASSERT_FALSE(d.textures().set.empty());
    EXPECT_EQ(d.textures().set[0].first, TextureId::font_atlas());
    EXPECT_TRUE(d.textures().set[0].second.is_whole());

    TextureStore store;
    TextureId a = store.alloc("a", ColorImage(8, 8), {.magnification = TextureFilter::nearest});
    // Two texels from 6 end at 8, just inside the 8 by 8 texture; starting at 7 they would end at
    // 9, so the next patch is dropped.
    store.set(a, {ColorImage(2, 2, {1, 2, 3, 4}), {}, std::array<std::size_t, 2>{6, 6}});
    store.set(a, {ColorImage(2, 2), {}, std::array<std::size_t, 2>{7, 6}}); // does not fit
    store.set(TextureId{99}, {ColorImage(1, 1), {}, std::nullopt});         // not there
    store.free(a);
    store.free(a);
    TexturesDelta delta = store.take_delta();
    // The allocation and the patch that fits are what remains. They stay in the delta although the
    // texture was freed before it was taken.
    ASSERT_EQ(delta.set.size(), 2u);
    EXPECT_EQ(delta.set[0].second.options.magnification, TextureFilter::nearest);
    EXPECT_EQ(delta.set[1].second.pos, (std::array<std::size_t, 2>{6, 6}));
    EXPECT_EQ(delta.set[1].second.image.at(1, 1), (std::array<std::uint8_t, 4>{1, 2, 3, 4}));
    // Freeing twice records one release.
    ASSERT_EQ(delta.free.size(), 1u);
    EXPECT_EQ(delta.free[0], a);
    EXPECT_TRUE(store.take_delta().empty());
    EXPECT_EQ(store.live_count(), 0u);
}

TEST(Textures, HandleFreesWhenDropped) {
    auto store = std::make_shared<TextureStore>();
    {
        TextureHandle h(store, store->alloc("x", ColorImage(2, 2)));
        h.set_patch(0, 0, ColorImage(1, 1));
        EXPECT_EQ(h.size(), (std::array<std::size_t, 2>{2, 2}));
        // Moving hands over the duty to free, so only the new handle releases the texture when the
        // block ends.
        TextureHandle moved = std::move(h);
        EXPECT_FALSE(h.valid());
        EXPECT_TRUE(moved.valid());
    }
    TexturesDelta delta = store->take_delta();
    // The allocation counts as one change and the patch as the other.
    EXPECT_EQ(delta.set.size(), 2u);
    EXPECT_EQ(delta.free.size(), 1u);
}

TEST(Popups, TooltipAndContextMenu) {
    FrameDriver d;
    int picked = 0;
    bool open = false;
    auto ui = [&](Context& ctx) {
        Ui ui = ctx.layer_ui(Layer::middle);
        Response r = ui.interact({{0, 0}, {100, 100}}, Id("area"), Sense::click_only());
        r.on_hover_text("Tip");
        open = r.context_menu([&](Ui& menu) {
            menu.label("Module");
            menu.separator();
            if (menu.menu_item("Delete"))
                ++picked;
            menu.submenu("More", [](Ui& more) { more.menu_item("Nothing"); });
        });
    };
    d.run(1, ui);
    // Hovering may bring up the tip but must not open the menu.
    d.step({FrameDriver::move({20, 20})}, ui);
    EXPECT_FALSE(open);
    d.step(FrameDriver::click({20, 20}, PointerButton::secondary), ui);
    d.run(1, ui);
    EXPECT_TRUE(open);
    // The click that opens the menu must not also pick an entry.
    EXPECT_EQ(picked, 0);
}

TEST(ScrollArea, ContentScrollsWithTheWheel) {
    FrameDriver d;
    Rect seen;
    auto ui = [&](Context& ctx) {
        Ui ui = ctx.layer_ui(Layer::middle);
        ui.scroll_area({{10, 10}, {210, 110}}, Id("list"), 1000, [&](Ui& inner) {
            // The inner rectangle is the whole 1000-high content in screen coordinates: its top
            // sits at the area's top, 10, and moves above it as the list scrolls down.
            seen = inner.max_rect();
            inner.painter().rect_filled({inner.max_rect().min, inner.max_rect().min + Vec2{50, 20}},
                                        0, {200, 0, 0, 255});
        });
    };
    d.run(2, ui);
    EXPECT_EQ(seen.min.y, 10);
    EXPECT_EQ(seen.height(), 1000);
    // The pointer moves over the area first, in the same batch, so that the wheel applies to it.
    d.step({FrameDriver::move({50, 50}), FrameDriver::wheel({0, -3}, WheelUnit::line)}, ui);
    d.run(1, ui);
    EXPECT_LT(seen.min.y, 10);
}

// An area asked to show its top does so in the same frame, however far it was
// scrolled before.
TEST(ScrollArea, ToTopShowsTheTopInTheSameFrame) {
    FrameDriver d;
    Rect seen;
    bool to_top = false;
    auto ui = [&](Context& ctx) {
        Ui ui = ctx.layer_ui(Layer::middle);
        // The exchange passes the request on for one frame and clears it.
        ui.scroll_area(
            {{10, 10}, {210, 110}}, Id("list"), 1000, [&](Ui& inner) { seen = inner.max_rect(); },
            std::exchange(to_top, false));
    };
    d.run(2, ui);
    for (int i = 0; i < 3; ++i)
        d.step({FrameDriver::move({50, 50}), FrameDriver::wheel({0, -3}, WheelUnit::line)}, ui);
    d.run(1, ui);
    ASSERT_LT(seen.min.y, 10);
    to_top = true;
    // Exactly one frame, since a second would hide a jump that came late.
    d.run(1, ui);
    EXPECT_EQ(seen.min.y, 10);
}

// A disabled tick box can't be clicked; an enabled one toggles.
TEST(Checkbox, DisabledIgnoresClicks) {
    for (const bool enabled : {false, true}) {
        SCOPED_TRACE(enabled);
        FrameDriver d;
        bool value = true;
        bool changed = false;
        auto ui = [&](Context& ctx) {
            Ui ui = ctx.layer_ui(Layer::middle);
            // Gathered over the frames, because the frame after the click would otherwise
            // overwrite the report.
            changed |=
                ui.checkbox({{10, 10}, {200, 30}}, Id("tick"), value, "Sync", enabled).changed;
        };
        d.run(2, ui);
        d.step({FrameDriver::move({20, 20})}, ui);
        d.step(FrameDriver::click({20, 20}), ui);
        d.run(1, ui);
        // The box starts ticked, so the enabled one ends false and the disabled one stays true.
        EXPECT_EQ(value, !enabled);
        EXPECT_EQ(changed, enabled);
    }
}

// The drag-value field in a menu: a drag moves it by the speed per point, held
// to its limits, and reports when it stops.
TEST(DragValue, DragsAtItsSpeedHeldToItsLimits) {
    FrameDriver d;
    float value = 0.5f;
    Response last;
    bool stopped = false;
    auto ui = [&](Context& ctx) {
        Ui ui = ctx.layer_ui(Layer::middle);
        Response r = ui.interact({{0, 0}, {100, 100}}, Id("area"), Sense::click_only());
        r.context_menu([&](Ui& menu) {
            last = menu.drag_value(Id("range"), value, -2.0f, 2.0f, 0.01f, 120.0f);
            // Kept across frames, as the response is replaced in each frame that draws the menu.
            stopped |= last.drag_stopped;
        });
    };
    d.run(1, ui);
    d.step({FrameDriver::move({20, 20})}, ui);
    d.step(FrameDriver::click({20, 20}, PointerButton::secondary), ui);
    d.run(2, ui);
    ASSERT_GT(last.rect.width(), 100.0f);
    const Vec2 grab = last.rect.center();
    d.step({FrameDriver::move(grab)}, ui);
    d.step({FrameDriver::press(grab)}, ui);
    d.step({FrameDriver::move(grab + Vec2{10, 0})}, ui);
    d.step({FrameDriver::move(grab + Vec2{30, 0})}, ui);
    // 30 points at 0.01 each add 0.3 to the starting 0.5.
    EXPECT_NEAR(value, 0.8f, 0.05f);
    EXPECT_TRUE(last.pressed);
    d.step({FrameDriver::move(grab + Vec2{600, 0})}, ui);
    // Unlimited, 600 points would give 6.5; the upper limit holds it at exactly 2.
    EXPECT_EQ(value, 2.0f);
    d.step({FrameDriver::release(grab + Vec2{600, 0})}, ui);
    d.run(1, ui);
    EXPECT_TRUE(stopped);
}

} // namespace
} // namespace kelvane_ui::gui

namespace kelvane_ui::gui {
namespace {

// An off-screen picture drawn inside another context's frame: each context
// keeps its own state, and the outer frame goes on after the inner one.
TEST(Contexts, FrameInsideAnotherContextsFrame) {
    FrameDriver outer;
    FrameDriver inner({100, 50});
    int outer_clicks = 0;
    std::size_t inner_meshes = 0;
    auto ui = [&](Context& ctx) {
        // The inner frame runs before the outer one interacts and paints, so the checks fail if it
        // leaves its own input or drawing state behind.
        inner.step({}, [](Context& c) {
            c.layer_painter(Layer::middle).rect_filled({{0, 0}, {10, 10}}, 0, {255, 0, 0, 255});
        });
        inner_meshes = inner.meshes().size();
        outer_clicks += ctx.layer_ui(Layer::middle)
                            .interact({{0, 0}, {40, 40}}, Id("b"), Sense::click_only())
                            .clicked;
        ctx.layer_painter(Layer::middle).rect_filled({{0, 0}, {40, 40}}, 0, {0, 0, 255, 255});
    };
    outer.run(1, ui);
    outer.step(FrameDriver::click({10, 10}), ui);
    EXPECT_EQ(outer_clicks, 1);
    EXPECT_EQ(inner_meshes, 1u);
    EXPECT_FALSE(outer.meshes().empty());
}

TEST(Contexts, AFrameInsideItsOwnFrameIsRefused) {
    FrameDriver d;
    bool inner_ran = false;
    d.step({}, [&](Context& ctx) {
        // Running the context from within its own frame returns empty output and never calls the
        // inner callback.
        FullOutput nested = ctx.run({}, [&](Context&) { inner_ran = true; });
        EXPECT_TRUE(nested.meshes.empty());
    });
    EXPECT_FALSE(inner_ran);
    // A further frame must still run after the refusal.
    d.step({}, [](Context&) {});
}

} // namespace
} // namespace kelvane_ui::gui
