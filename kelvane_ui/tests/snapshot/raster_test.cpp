/*
 * Checks the software rasteriser from the inside out: single triangles on a small Target, then
 * texture sampling and updates, then a whole Snapshot fed with hand-made frame output. Targets
 * start as all zero, so a pixel that is still zero counts as not drawn. Colours go in as straight
 * 8-bit values and come out of a Target as premultiplied floats. Coverage is decided at pixel
 * centres, which is why many expected values here depend on a centre such as 0.5 lying inside,
 * outside or exactly on an edge.
 */
#include "kelvane_ui/snapshot/snapshot.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

using namespace kelvane_ui;
using snapshot::ClipRect;
using snapshot::Rgba;
using snapshot::Target;
using snapshot::Texture;

using Rgba8 = std::array<std::uint8_t, 4>;

// Builds the texture through an ImageDelta without a position, the same form a whole image has in
// a frame's output. px replaces the pixels of the w by h image, so it must hold w * h entries in
// row order.
Texture texture_of(std::size_t w, std::size_t h, std::vector<Rgba8> px,
                   gui::TextureWrap wrap = gui::TextureWrap::clamp) {
    gui::ImageDelta d;
    d.image = gui::ColorImage(w, h);
    d.image.pixels = std::move(px);
    d.options.wrap = wrap;
    return Texture::from_delta(d);
}

// A single white texel leaves the vertex colour unchanged wherever it is sampled. It is built on
// first use and lives until the program ends, so the reference stays valid.
const Texture& white() {
    static const Texture t = texture_of(1, 1, {{255, 255, 255, 255}});
    return t;
}

// The parameters are in a different order from the Vertex fields: colour comes before uv here, as
// the tests set it more often.
gui::Vertex vtx(float x, float y, Rgba8 color = {255, 255, 255, 255}, gui::Vec2 uv = {0.5f, 0.5f}) {
    return {{x, y}, uv, color};
}

// Larger than the targets drawn with it, so the target's own size is the limit that takes effect.
constexpr ClipRect everything{0, 0, 1000, 1000};

// The pixels that differ from all zero.
std::vector<std::size_t> touched(const Target& t) {
    // Indices are collected in ascending order, which lets two results be compared directly as
    // vectors.
    std::vector<std::size_t> out;
    for (std::size_t i = 0; i < t.pixels.size(); ++i) {
        if (t.pixels[i] != Rgba{})
            out.push_back(i);
    }
    return out;
}

// The tolerance absorbs float rounding; a whole step of an 8-bit channel is about 0.0039 and would
// still fail.
void expect_rgba(const Rgba& got, const Rgba& want) {
    for (int c = 0; c < 4; ++c)
        EXPECT_NEAR(got[c], want[c], 1e-6) << "channel " << c;
}

// draw and check get the same Target, one after the other; check must not rely on anything else
// having been drawn.
struct RasterCase {
    std::string name;
    std::function<void(Target&)> draw;
    std::function<void(const Target&)> check;
};

TEST(SnapshotRaster, Triangles) {
    const Rgba8 half_white{255, 255, 255, 128};
    // White at alpha 128 over nothing gives 128/255, about 0.502, in all four channels once the
    // colour is multiplied by its alpha.
    const float h = 128 / 255.0f;
    const RasterCase cases[] = {
        {"degenerate triangle changes nothing",
         [](Target& t) {
             // The three points lie on the line x = y and enclose no area, yet centres such as
             // (0.5, 0.5) lie exactly on that line.
             t.triangle({vtx(0, 0), vtx(4, 4), vtx(8, 8)}, everything, white(), 1);
         },
         [](const Target& t) { EXPECT_TRUE(touched(t).empty()); }},
        {"both windings fill the same pixels",
         [](Target& t) {
             t.triangle({vtx(0.3f, 0.2f), vtx(7.6f, 1.5f), vtx(2.2f, 7.9f)}, everything, white(),
                        1);
         },
         [](const Target& t) {
             Target other(8, 8);
             other.triangle({vtx(0.3f, 0.2f), vtx(2.2f, 7.9f), vtx(7.6f, 1.5f)}, everything,
                            white(), 1);
             // Guards the comparison below, which would also hold if both triangles drew nothing.
             EXPECT_FALSE(touched(t).empty());
             EXPECT_EQ(touched(t), touched(other));
         }},
        {"a half-transparent square split on its diagonal is blended once",
         [&](Target& t) {
             // The shared edge runs through the centres (1.5, 1.5) to (6.5, 6.5), so each of these
             // must go to exactly one triangle. A pixel drawn by both would reach about 0.502 +
             // 0.502 * 0.498 = 0.752, and one drawn by neither would stay 0.
             t.triangle({vtx(1, 1, half_white), vtx(7, 1, half_white), vtx(7, 7, half_white)},
                        everything, white(), 1);
             t.triangle({vtx(1, 1, half_white), vtx(7, 7, half_white), vtx(1, 7, half_white)},
                        everything, white(), 1);
         },
         [&](const Target& t) {
             for (std::size_t y = 0; y < 8; ++y) {
                 for (std::size_t x = 0; x < 8; ++x) {
                     const bool in = x >= 1 && x < 7 && y >= 1 && y < 7;
                     SCOPED_TRACE(std::to_string(x) + "," + std::to_string(y));
                     expect_rgba(t.pixels[y * 8 + x], in ? Rgba{h, h, h, h} : Rgba{});
                 }
             }
         }},
        {"a triangle wholly outside the clip changes nothing",
         [](Target& t) {
             t.triangle({vtx(0, 0), vtx(4, 0), vtx(0, 4)}, {5, 5, 8, 8}, white(), 1);
         },
         [](const Target& t) { EXPECT_TRUE(touched(t).empty()); }},
        {"a triangle partly outside the clip fills only inside it",
         [](Target& t) {
             // The triangle covers the whole 8 by 8 target, so the clip alone decides the result.
             // Its upper limits are exclusive: columns 2 to 4 and rows 3 to 5 are filled.
             t.triangle({vtx(0, 0), vtx(16, 0), vtx(0, 16)}, {2, 3, 5, 6}, white(), 1);
         },
         [](const Target& t) {
             std::vector<std::size_t> want;
             // Rows outside and columns inside, to give the same ascending order as touched().
             for (std::size_t y = 3; y < 6; ++y)
                 for (std::size_t x = 2; x < 5; ++x)
                     want.push_back(y * 8 + x);
             EXPECT_EQ(touched(t), want);
         }},
        {"a white texel with white vertices gives opaque white; the scale maps points to pixels",
         [](Target& t) {
             t.triangle({vtx(0, 0), vtx(4, 0), vtx(0, 4)}, everything, white(), 2);
         },
         [](const Target& t) {
             // At scale 2 the long edge is x + y = 8 in pixels. Pixel 7 is (7, 0) with its centre
             // (7.5, 0.5) exactly on that edge, which keeps it; pixel 15 is (7, 1), whose centre
             // sums to 9 and is outside.
             expect_rgba(t.pixels[0], {1, 1, 1, 1});
             expect_rgba(t.pixels[7], {1, 1, 1, 1});
             EXPECT_EQ(t.pixels[15], Rgba{});
         }},
        {"an opaque source replaces the pixel; a transparent one leaves it",
         [](Target& t) {
             t.triangle({vtx(0, 0), vtx(8, 0), vtx(0, 8)}, everything, white(), 1);
             t.triangle(
                 {
                     vtx(0, 0),
                     vtx(8, 0),
                     vtx(0, 8),
                 },
                 everything, texture_of(1, 1, {{255, 0, 0, 255}}), 1);
             // The green has alpha 0. As vertex colours are straight, it is multiplied away and
             // adds nothing to the red below.
             t.triangle(
                 {vtx(0, 0, {0, 255, 0, 0}), vtx(8, 0, {0, 255, 0, 0}), vtx(0, 8, {0, 255, 0, 0})},
                 everything, white(), 1);
         },
         [](const Target& t) {
             expect_rgba(t.pixels[0], {1, 0, 0, 1});
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Target t(8, 8);
        c.draw(t);
        c.check(t);
    }
}

TEST(SnapshotRaster, SamplingAtTheLeftEdgeByWrapMode) {
    const Rgba8 red{255, 0, 0, 255}, green{0, 255, 0, 255}, blue{0, 0, 255, 255};
    const struct {
        gui::TextureWrap wrap;
        Rgba want;
    } cases[] = {
        {gui::TextureWrap::clamp, {1, 0, 0, 1}},
        {gui::TextureWrap::repeat, {0.25f, 0, 0.25f, 0.5f + 0.5f * 0.5f}},
        {gui::TextureWrap::mirrored, {1, 0, 0, 1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.wrap));
        const Texture tex = texture_of(4, 1, {red, green, green, blue}, c.wrap);
        // The sample itself, straight alpha.
        const Rgba s = tex.sample(0 * 4 - 0.5, 0.5 * 1 - 0.5);
        if (c.wrap == gui::TextureWrap::repeat) {
            // Here texel -1 is the last one, blue, and the mix is half red and half blue at full
            // alpha.
            expect_rgba(s, {0.5f, 0, 0.5f, 1});
            continue;
        }
        expect_rgba(s, c.want);
        Target t(2, 2);
        // All three vertices carry the same uv, so the whole triangle samples this one place.
        t.triangle({vtx(0, 0, {255, 255, 255, 255}, {0, 0.5f}),
                    vtx(2, 0, {255, 255, 255, 255}, {0, 0.5f}),
                    vtx(0, 2, {255, 255, 255, 255}, {0, 0.5f})},
                   everything, tex, 1);
        expect_rgba(t.pixels[0], c.want);
    }
}

TEST(SnapshotTexture, PatchesAndWholeImages) {
    Texture tex =
        texture_of(4, 5, std::vector<Rgba8>(20, {10, 10, 10, 10}), gui::TextureWrap::repeat);
    gui::ImageDelta patch;
    patch.image = gui::ColorImage(2, 1, {255, 255, 255, 255});
    // A position makes the delta a patch. This one covers (2, 3) and (3, 3), which are pixels 14
    // and 15 of the 4 by 5 texture.
    patch.pos = std::array<std::size_t, 2>{2, 3};
    tex.apply(patch);
    for (std::size_t y = 0; y < 5; ++y) {
        for (std::size_t x = 0; x < 4; ++x) {
            const bool changed = y == 3 && (x == 2 || x == 3);
            EXPECT_EQ(tex.pixels[y * 4 + x][0], changed ? 255 : 10) << x << "," << y;
        }
    }
    EXPECT_EQ(tex.wrap, gui::TextureWrap::repeat) << "a patch keeps the wrap mode";

    // Texels of a patch beyond the texture are dropped.
    patch.image = gui::ColorImage(3, 3, {0, 0, 0, 0});
    // Of the nine texels, just (3, 4) lies within the texture, at index 19. Writing without a
    // check would wrap into other rows or run past the end.
    patch.pos = std::array<std::size_t, 2>{3, 4};
    tex.apply(patch);
    EXPECT_EQ(tex.pixels[4 * 4 + 3], (Rgba8{0, 0, 0, 0}));
    // Set by the first patch, one row above the second, and still untouched.
    EXPECT_EQ(tex.pixels[3 * 4 + 3][0], 255);
    patch.pos = std::array<std::size_t, 2>{9, 9};
    tex.apply(patch);
    EXPECT_EQ(tex.pixels.size(), 20u);

    // With no position the delta replaces everything: size, pixels and options.
    gui::ImageDelta whole;
    whole.image = gui::ColorImage(1, 2, {51, 102, 153, 255});
    whole.options.wrap = gui::TextureWrap::mirrored;
    tex.apply(whole);
    EXPECT_EQ(tex.width, 1u);
    EXPECT_EQ(tex.height, 2u);
    EXPECT_EQ(tex.wrap, gui::TextureWrap::mirrored);
    EXPECT_EQ(tex.pixels[1], (Rgba8{51, 102, 153, 255}));
}

TEST(SnapshotPaint, TexturesClipAndSize) {
    snapshot::Snapshot snap(10, 6, 1.25f);
    gui::FullOutput out;
    gui::ImageDelta d;
    d.image = gui::ColorImage(1, 1, {255, 255, 255, 255});
    out.textures.set.push_back({gui::TextureId{5}, d});
    auto quad = [](gui::TextureId tex, gui::Rect clip) {
        gui::ClippedMesh m;
        m.clip = clip;
        m.texture = tex;
        // A quad over the full 10 by 6 points, so that the clip and the texture decide what shows.
        m.vertices = {vtx(0, 0), vtx(10, 0), vtx(10, 6), vtx(0, 6)};
        m.indices = {0, 1, 2, 0, 2, 3, 0, 1, 9}; // the last triangle's index is out of range
        return m;
    };
    // Drawn first and unclipped, so if it were painted at all it would show up outside the second
    // quad's clip.
    out.meshes.push_back(quad(gui::TextureId{7}, {{0, 0}, {10, 6}})); // unknown texture
    // In pixels the clip runs from 4 * 1.25 = 5 to 10 across, and its top 0.4 * 1.25 = 0.5 becomes
    // row 1. The bottom, 1e30, fits no integer type and has to end up as the edge of the picture.
    out.meshes.push_back(quad(gui::TextureId{5}, {{4, 0.4f}, {8, 1e30f}}));
    auto pic = snap.paint(out);
    ASSERT_EQ(pic.width, 13u); // 12.5 rounded
    ASSERT_EQ(pic.height, 8u); // 7.5 rounded
    for (std::size_t y = 0; y < pic.height; ++y) {
        for (std::size_t x = 0; x < pic.width; ++x) {
            // The bottom edge (7.5 pixels) runs left: it does not keep the centres of row 7.
            const bool in = x >= 5 && x < 10 && y >= 1 && y < 7;
            EXPECT_EQ(pic.at(x, y)[3], in ? 255 : 0) << x << "," << y;
        }
    }
    // The texture stays with the snapshot after the frame that brought it, until a later frame
    // lists it as free.
    EXPECT_EQ(snap.textures().size(), 1u);
    gui::FullOutput later;
    later.textures.free.push_back(gui::TextureId{5});
    snap.paint(later);
    EXPECT_TRUE(snap.textures().empty());
}

} // namespace
