// Own panel art as textures: the wanted sizes, which PNG art is taken, when
// the cache makes a picture again, and that it makes it off the frame.

#include "kelplugin/editor/patch/pictures.hpp"

#include "kelvane_ui/testing/frame_driver.hpp"
#include "kelvane_ui/theme/active.hpp"

#include <kel_testing/wait.hpp>

#include <gtest/gtest.h>

#include <zlib.h>

#include <string_view>

using namespace kelplugin::editor::patch;
namespace own_panels = kelplugin::editor::own_panels;
namespace theme = kelvane_ui::theme;
using kelvane_ui::testing::FrameDriver;

namespace {

void be32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    for (int s = 24; s >= 0; s -= 8)
        out.push_back(static_cast<std::uint8_t>(v >> s));
}

void chunk(std::vector<std::uint8_t>& out, std::string_view type,
           const std::vector<std::uint8_t>& data) {
    be32(out, static_cast<std::uint32_t>(data.size()));
    std::vector<std::uint8_t> body(type.begin(), type.end());
    body.insert(body.end(), data.begin(), data.end());
    out.insert(out.end(), body.begin(), body.end());
    be32(out, static_cast<std::uint32_t>(crc32(0, body.data(), static_cast<uInt>(body.size()))));
}

// A w × h PNG of one colour type and depth, every sample byte 0x80 (palette
// entry 0 for a palette picture).
std::vector<std::uint8_t> png(std::uint32_t w, std::uint32_t h, std::uint8_t color_type,
                              std::uint8_t depth) {
    const std::size_t samples = color_type == 2 ? 3 : color_type == 6 ? 4 : 1;
    std::vector<std::uint8_t> out{0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    std::vector<std::uint8_t> header;
    be32(header, w);
    be32(header, h);
    header.insert(header.end(), {depth, color_type, 0, 0, 0});
    chunk(out, "IHDR", header);
    if (color_type == 3)
        chunk(out, "PLTE", {255, 0, 0});
    const std::size_t row = (w * samples * depth + 7) / 8;
    std::vector<std::uint8_t> raw;
    for (std::uint32_t y = 0; y < h; ++y) {
        raw.push_back(0);
        raw.insert(raw.end(), row, color_type == 3 ? 0 : 0x80);
    }
    uLongf size = compressBound(static_cast<uLong>(raw.size()));
    std::vector<std::uint8_t> packed(size);
    compress2(packed.data(), &size, raw.data(), static_cast<uLong>(raw.size()), Z_BEST_SPEED);
    packed.resize(size);
    chunk(out, "IDAT", packed);
    chunk(out, "IEND", {});
    return out;
}

// Texture pictures set in the frames so far, the font atlas left out.
std::size_t pictures_set(const FrameDriver& d) {
    std::size_t n = 0;
    for (const auto& [id, delta] : d.textures().set)
        n += id != kelvane_ui::gui::TextureId::font_atlas() && delta.is_whole();
    return n;
}

constexpr std::string_view art_svg =
    R"(<svg xmlns="http://www.w3.org/2000/svg" width="100" height="50">)"
    R"(<rect width="100" height="50" fill="#f0f0f0"/><rect x="10" y="10" width="20" height="20" fill="#c02020"/></svg>)";

own_panels::OwnPanel svg_panel(std::string_view svg, std::uint64_t key) {
    own_panels::OwnPanel p;
    p.art = own_panels::Art::svg;
    p.art_bytes = {reinterpret_cast<const std::uint8_t*>(svg.data()), svg.size()};
    p.width = 100;
    p.height = 50;
    p.key = key;
    return p;
}

} // namespace

TEST(OwnPictures, WantedSize) {
    struct Case {
        float w, h, zoom, ppp;
        PixelSize want;
    } cases[] = {
        {300, 200, 2.0f, 1.25f, {750, 500}}, {5000, 100, 1.0f, 1.0f, {4096, 82}},
        {100, 5000, 1.0f, 1.0f, {82, 4096}}, {0.2f, 0.2f, 1.0f, 1.0f, {1, 1}},
        {255, 120, 0.3f, 1.0f, {77, 36}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << " x " << c.h << " at " << c.zoom);
        EXPECT_EQ(wanted_size(c.w, c.h, c.zoom, c.ppp), c.want);
    }
}

TEST(OwnPictures, OnlyEightBitRgbOrRgbaPngArtIsTaken) {
    struct Case {
        const char* name;
        std::vector<std::uint8_t> bytes;
        bool shown;
    } cases[] = {
        {"8-bit RGB", png(3, 2, 2, 8), true},
        {"8-bit RGBA", png(3, 2, 6, 8), true},
        {"grey", png(3, 2, 0, 8), false},
        {"palette", png(3, 2, 3, 8), false},
        {"16-bit RGBA", png(3, 2, 6, 16), false},
        {"9000 wide", png(9000, 1, 2, 8), false},
        {"more than 64 MiB decoded", png(8192, 2049, 6, 8), false},
        {"cut short", {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A, 0, 0}, false},
    };
    FrameDriver d;
    Pictures pictures;
    pictures.at_once = true;
    std::uint64_t key = 1000;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        own_panels::OwnPanel p;
        p.art = own_panels::Art::png;
        p.art_bytes = c.bytes;
        p.width = 30;
        p.height = 20;
        p.key = ++key;
        std::optional<kelvane_ui::gui::TextureId> shown;
        d.step({}, [&](kelvane_ui::gui::Context& ctx) {
            shown = pictures.show(ctx, p, {30, 20}, tones_of(p));
        });
        EXPECT_EQ(shown.has_value(), c.shown);
        EXPECT_EQ(pictures.entries.at(p.key).texture.valid(), c.shown);
    }
    // The alpha stays straight, the colour as written.
    auto image = png_art(cases[1].bytes);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->width, 3u);
    EXPECT_EQ(image->at(0, 0), (std::array<std::uint8_t, 4>{0x80, 0x80, 0x80, 0x80}));
    EXPECT_EQ(png_art(cases[0].bytes)->at(2, 1),
              (std::array<std::uint8_t, 4>{0x80, 0x80, 0x80, 0xFF}));
}

TEST(OwnPictures, SizeChangesWaitTwoFramesToneChangesDoNot) {
    FrameDriver d;
    Pictures pictures;
    pictures.at_once = true;
    own_panels::OwnPanel p = svg_panel(art_svg, 7);
    PixelSize size{100, 50};
    ToneSet tones = tones_of(p);
    auto frame = [&] {
        d.step({}, [&](kelvane_ui::gui::Context& ctx) {
            EXPECT_TRUE(pictures.show(ctx, p, size, tones));
        });
        return pictures_set(d);
    };
    EXPECT_EQ(frame(), 1u);
    EXPECT_EQ(frame(), 1u) << "same size and tones";
    // A zoom gesture: the size moves every frame, nothing is rendered.
    for (std::uint32_t w : {110u, 120u, 130u}) {
        size = {w, w / 2};
        EXPECT_EQ(frame(), 1u) << w;
    }
    EXPECT_EQ(pictures.entries.at(7).made, (PixelSize{100, 50}));
    EXPECT_EQ(frame(), 1u) << "held for one frame";
    EXPECT_EQ(frame(), 2u) << "held for two frames";
    EXPECT_EQ(pictures.entries.at(7).made, (PixelSize{130, 65}));
    EXPECT_EQ(frame(), 2u);
    // Another look: at once.
    tones[3] = 0.1f;
    EXPECT_EQ(frame(), 3u);
    EXPECT_EQ(frame(), 3u);
}

TEST(OwnPictures, AFailedKeyIsNotTriedAgain) {
    FrameDriver d;
    Pictures pictures;
    pictures.at_once = true;
    own_panels::OwnPanel p = svg_panel("<svg this is not", 9);
    for (int i = 0; i < 3; ++i)
        d.step({}, [&](kelvane_ui::gui::Context& ctx) {
            EXPECT_FALSE(pictures.show(ctx, p, {100, 50}, tones_of(p)));
        });
    EXPECT_EQ(pictures_set(d), 0u);
    ASSERT_EQ(pictures.entries.size(), 1u);
    EXPECT_FALSE(pictures.entries.at(9).texture.valid());
}

// In a window the picture is made on a thread of its own: the frames go on
// without it, asking for more frames, and show it once it is made; a new size
// keeps the last picture shown until the new one is made.
TEST(OwnPictures, MadeOffTheFrameAndShownOnceMade) {
    FrameDriver d;
    Pictures pictures;
    own_panels::OwnPanel p = svg_panel(art_svg, 21);
    std::optional<kelvane_ui::gui::TextureId> shown;
    PixelSize size{100, 50};
    auto frame = [&] {
        d.step({}, [&](kelvane_ui::gui::Context& ctx) {
            shown = pictures.show(ctx, p, size, tones_of(p));
        });
    };
    d.take_repaint_requests();
    frame();
    EXPECT_FALSE(shown) << "the first frame only starts the picture";
    EXPECT_GT(d.take_repaint_requests(), 0);
    ASSERT_TRUE(kel_testing::wait_until([&] { return shown.has_value(); }, frame));
    const kelvane_ui::gui::TextureId first = *shown;
    EXPECT_EQ(pictures.entries.at(21).made, size);

    size = {200, 100};
    frame();
    EXPECT_EQ(shown, first);
    ASSERT_TRUE(kel_testing::wait_until(
        [&] {
            return pictures.entries.at(21).made == PixelSize{200, 100};
        },
        [&] {
            frame();
            EXPECT_EQ(shown, first) << "the last picture stays while the new one is made";
        }));
    EXPECT_EQ(pictures_set(d), 2u);
}

// Art past the bounds at a size larger than the panel's own is drawn at its
// own size and shown scaled. Art past them at its own size too isn't drawn,
// nor tried again at that size; the last picture made stays.
TEST(OwnPictures, PastTheBoundsAtASize) {
    // Full layers over a panel of 100 × 50.
    auto layers = [](int n) {
        std::string s = R"(<svg xmlns="http://www.w3.org/2000/svg" width="100" height="50">)";
        for (int i = 0; i < n; ++i)
            s += R"(<rect width="100" height="50" fill="#)" + std::to_string(100000 + i % 900000) +
                 "\"/>";
        return s + "</svg>";
    };
    // Within the steps at the panel's own size, past them at 64 times its area.
    const std::string some = layers(200);
    // Past them at the panel's own size, within them at a quarter of it.
    const std::string many = layers(6000);
    struct Case {
        const char* name;
        const std::string& art;
        std::vector<PixelSize> sizes; // in turn, four frames each
        bool shown;
        PixelSize made;                  // the size the last picture was made for
        std::vector<std::size_t> widths; // of the pictures made
        std::optional<PixelSize> failed;
    } cases[] = {
        {"first asked zoomed in", some, {{800, 400}}, true, {800, 400}, {100}, {}},
        {"zoomed in later", some, {{100, 50}, {800, 400}}, true, {800, 400}, {100, 100}, {}},
        {"too heavy at its own size", many, {{800, 400}}, false, {}, {}, PixelSize{800, 400}},
        {"too heavy, zoomed in later",
         many,
         {{50, 25}, {800, 400}},
         true,
         {50, 25},
         {50},
         PixelSize{800, 400}},
    };
    std::uint64_t key = 30;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FrameDriver d;
        Pictures pictures;
        pictures.at_once = true;
        own_panels::OwnPanel p = svg_panel(c.art, ++key);
        std::optional<kelvane_ui::gui::TextureId> shown;
        for (PixelSize size : c.sizes)
            for (int i = 0; i < 4; ++i)
                d.step({}, [&](kelvane_ui::gui::Context& ctx) {
                    shown = pictures.show(ctx, p, size, tones_of(p));
                });
        std::vector<std::size_t> widths;
        for (const auto& [id, delta] : d.textures().set)
            if (id != kelvane_ui::gui::TextureId::font_atlas() && delta.is_whole())
                widths.push_back(delta.image.width);
        const Pictures::Entry& e = pictures.entries.at(key);
        EXPECT_EQ(shown.has_value(), c.shown);
        EXPECT_EQ(widths, c.widths);
        if (c.shown) {
            EXPECT_EQ(e.made, c.made);
        }
        EXPECT_EQ(e.failed ? std::optional(e.failed->first) : std::nullopt, c.failed);
    }
}

TEST(OwnPictures, TonesOfAPanel) {
    theme::WindowLook look;
    theme::WindowLook::Scope scope(look);
    theme::apply_here(theme::Theme::built_in()[2]);
    own_panels::OwnPanel p;
    ToneSet t = tones_of(p);
    EXPECT_EQ(t[0], 0.94f);
    EXPECT_EQ(t[2], 0.94f);
    const theme::Bits text = theme::bits(theme::Role::text);
    EXPECT_FLOAT_EQ(t[9], theme::red_of(text) / 255.0f);
    EXPECT_FLOAT_EQ(t[11], theme::blue_of(text) / 255.0f);
    p.tones = std::array{0.1f, 0.2f, 0.3f};
    t = tones_of(p);
    EXPECT_EQ(t[1], 0.2f);
}
