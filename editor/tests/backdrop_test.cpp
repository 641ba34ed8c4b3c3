// The theme's background picture: files of every kind the decoder meets, each
// giving its picture or its error text without waiting, and the frame-side
// step that uploads it.

#include "kel_testing/wait.hpp"
#include "kelplugin/editor/backdrop.hpp"
#include "kelvane_ui/testing/frame_driver.hpp"

#include <gtest/gtest.h>

#include <stb_image_write.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <limits>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

using namespace kelplugin::editor::backdrop;
namespace fs = std::filesystem;

namespace {

// The folder's name carries the process id, so test programs running side by side don't share
// files. It is cleared on the way in as well as on the way out, because a run that crashed under
// the same id may have left files behind. Two live objects in one process would share the folder,
// so a test holds one at a time.
struct Files {
    fs::path dir = fs::temp_directory_path() / ("kel-backdrop-" + std::to_string(::getpid()));
    Files() {
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    ~Files() { fs::remove_all(dir); }
    fs::path bytes(const std::string& name, const std::vector<std::uint8_t>& b) {
        // The stream is a temporary that closes at the semicolon, so the bytes are handed to the
        // file before the path goes to a reader.
        std::ofstream(dir / name, std::ios::binary)
            .write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
        return dir / name;
    }
    fs::path png(const std::string& name, int w, int h, int comp) {
        // Every byte is 128, alpha included when comp is 4. The tests that use this check a
        // picture's size, not its colours.
        std::vector<std::uint8_t> px(static_cast<std::size_t>(w * h * comp), 128);
        stbi_write_png((dir / name).c_str(), w, h, comp, px.data(), w * comp);
        return dir / name;
    }
};

// PNG stores numbers with the most significant byte first: 2 becomes 0, 0, 0, 2. The shift count
// is signed because the loop ends by going below zero, from 0 to -8.
void be32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    for (int s = 24; s >= 0; s -= 8)
        out.push_back(static_cast<std::uint8_t>(v >> s));
}

// A PNG chunk is length, type, data and CRC. The length counts the data alone while the CRC covers
// type and data, which is why those two are joined in one buffer first. Empty data, as for IEND,
// gives length 0 and a CRC over the four type letters.
void chunk(std::vector<std::uint8_t>& out, const char* type,
           const std::vector<std::uint8_t>& data) {
    be32(out, static_cast<std::uint32_t>(data.size()));
    std::vector<std::uint8_t> body(type, type + 4);
    body.insert(body.end(), data.begin(), data.end());
    out.insert(out.end(), body.begin(), body.end());
    be32(out, static_cast<std::uint32_t>(crc32(0, body.data(), static_cast<uInt>(body.size()))));
}

// A PNG of one colour type and bit depth that stb's writer cannot make:
// 16-bit RGBA and palette pictures, 2 × 2.
std::vector<std::uint8_t> png_of(std::uint8_t color_type, std::uint8_t depth) {
    std::vector<std::uint8_t> out{0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    std::vector<std::uint8_t> header;
    be32(header, 2);
    be32(header, 2);
    // After the two sides come depth and colour type, then zeros for the compression, filter and
    // interlace methods: 13 bytes, the fixed length of IHDR.
    header.insert(header.end(), {depth, color_type, 0, 0, 0});
    chunk(out, "IHDR", header);
    // Colour type 3 means palette indices, and the palette has to come before the pixel data. It
    // holds two entries of three bytes, red and blue.
    if (color_type == 3)
        chunk(out, "PLTE", {255, 0, 0, 0, 0, 255});
    // Bytes of one row without its filter byte. For 16-bit RGBA that is 2 pixels × 4 samples × 16
    // / 8 = 16; the palette picture takes one byte a pixel, which holds for depth 8 alone.
    const std::size_t row = color_type == 6 ? 2 * 4 * depth / 8 : 2;
    std::vector<std::uint8_t> raw;
    for (int y = 0; y < 2; ++y) {
        // PNG puts a filter type in front of each row; 0 means the bytes follow unchanged.
        raw.push_back(0);
        for (std::size_t i = 0; i < row; ++i)
            raw.push_back(color_type == 3 ? 0x40 : static_cast<std::uint8_t>(0x80 + i));
    }
    uLongf size = compressBound(static_cast<uLong>(raw.size()));
    std::vector<std::uint8_t> packed(size);
    // The size goes in as the room in the buffer and comes back as the bytes written. The resize
    // after it cuts off the unused tail, which would otherwise end up inside the chunk.
    compress(packed.data(), &size, raw.data(), static_cast<uLong>(raw.size()));
    packed.resize(size);
    chunk(out, "IDAT", packed);
    chunk(out, "IEND", {});
    return out;
}

// A grey 8-bit PNG of that size, one shade, packed quickly.
std::vector<std::uint8_t> grey_png(std::uint32_t w, std::uint32_t h) {
    std::vector<std::uint8_t> out{0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    std::vector<std::uint8_t> header;
    be32(header, w);
    be32(header, h);
    header.insert(header.end(), {8, 0, 0, 0, 0});
    chunk(out, "IHDR", header);
    // Each row takes w + 1 bytes, the extra one for its filter type. Widening h first makes the
    // product a size_t: 3384 rows of 6017 bytes are 20361528.
    std::vector<std::uint8_t> raw(std::size_t{h} * (w + 1), 100);
    // The fill has put 100 in the filter bytes too, which is no PNG filter type, so the first byte
    // of each row goes back to 0.
    for (std::size_t y = 0; y < h; ++y)
        raw[y * (w + 1)] = 0;
    uLongf size = compressBound(static_cast<uLong>(raw.size()));
    std::vector<std::uint8_t> packed(size);
    compress2(packed.data(), &size, raw.data(), static_cast<uLong>(raw.size()), 1);
    packed.resize(size);
    chunk(out, "IDAT", packed);
    chunk(out, "IEND", {});
    return out;
}

// Only the start of a baseline JPEG of that size, up to its frame header.
std::vector<std::uint8_t> jpeg_header(std::uint16_t w, std::uint16_t h) {
    // Start-of-image marker, then a frame header whose length of 17 counts itself (2), the sample
    // precision (1), the two sides (4) and the component table (10).
    std::vector<std::uint8_t> out{0xFF, 0xD8, 0xFF, 0xC0, 0, 17, 8};
    // JPEG gives the height before the width, high byte first: 9000 is written as 0x23, 0x28.
    for (std::uint16_t side : {h, w}) {
        out.push_back(static_cast<std::uint8_t>(side >> 8));
        out.push_back(static_cast<std::uint8_t>(side));
    }
    // Three components, each with its id, sampling factors and quantisation table. No tables or
    // scan follow, so a decoder can learn the size here and then runs out of data.
    out.insert(out.end(), {3, 1, 0x22, 0, 2, 0x11, 1, 3, 0x11, 1});
    return out;
}

// Folds both outcomes into one string, so that a table row can expect either a size such as "3x2"
// or an error text.
std::string text_of(const Result& r) {
    if (const auto* e = std::get_if<std::string>(&r))
        return *e;
    const auto& image = std::get<kelvane_ui::gui::ColorImage>(r);
    return std::to_string(image.width) + "x" + std::to_string(image.height);
}

TEST(Backdrop, FilesGiveTheirPictureOrTheirError) {
    Files f;
    std::vector<std::uint8_t> jpeg_pixels(16 * 8 * 3, 90);
    stbi_write_jpg((f.dir / "a.jpg").c_str(), 16, 8, 3, jpeg_pixels.data(), 90);
    // A photo from a camera: 6016 × 3384 takes more than 64 MiB as RGBA.
    std::vector<std::uint8_t> photo(std::size_t{6016} * 3384, 90);
    stbi_write_jpg((f.dir / "photo.jpg").c_str(), 6016, 3384, 1, photo.data(), 50);
    // Opening a FIFO for reading normally blocks until somebody opens it for writing. Nobody does
    // here, so a reader that opened it that way would hang this test instead of giving an error.
    ASSERT_EQ(::mkfifo((f.dir / "fifo").c_str(), 0600), 0);
    fs::create_directories(f.dir / "folder");
    struct Case {
        const char* name;
        fs::path path;
        std::string expected;
    };
    // The files are written while this list is being built, so they exist before the loop starts.
    // The limit is tried from both sides, 8192 passing and 9000 failing. The JPEG cut short has
    // sides of exactly 8192, so it has to fail for its missing data and not for its size.
    const std::vector<Case> cases = {
        {"8-bit RGBA", f.png("rgba.png", 3, 2, 4), "3x2"},
        {"grey", f.png("grey.png", 2, 5, 1), "2x5"},
        {"16-bit with alpha", f.bytes("deep.png", png_of(6, 16)), "2x2"},
        {"palette", f.bytes("palette.png", png_of(3, 8)), "2x2"},
        {"JPEG", f.dir / "a.jpg", "16x8"},
        {"GIF", f.bytes("a.gif", {'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0}),
         "not a PNG or JPEG picture"},
        {"two bytes", f.bytes("two", {0x89, 'P'}), "not a PNG or JPEG picture"},
        {"9000 wide", f.png("wide.png", 9000, 1, 1), "9000 \u00d7 1 pixels: at most 8192 a side"},
        {"9000 high", f.bytes("high.png", grey_png(2, 9000)),
         "2 \u00d7 9000 pixels: at most 8192 a side"},
        {"8192 wide", f.png("edge.png", 8192, 100, 1), "8192x100"},
        // Large pictures decode: only the sides are bounded, and the PNG
        // decoder's own working memory.
        {"a large JPEG", f.dir / "photo.jpg", "6016x3384"},
        {"a large PNG", f.bytes("photo.png", grey_png(6016, 3384)), "6016x3384"},
        {"9000 wide JPEG", f.bytes("wide.jpg", jpeg_header(9000, 8)),
         "a JPEG picture that doesn't read (9000 \u00d7 8 pixels: at most 8192 a side)"},
        {"a JPEG cut short", f.bytes("short.jpg", jpeg_header(8192, 8192)), ""},
        {"a broken PNG", f.bytes("broken.png", {0x89, 'P', 'N', 'G', 1, 2, 3}), ""},
        {"a FIFO", f.dir / "fifo", "not a regular file"},
        {"a folder", f.dir / "folder", "Is a directory"},
        {"missing", f.dir / "none.png", "No such file or directory"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string got = text_of(read_picture(c.path));
        // An empty expectation marks files whose error ends in the decoder's own words. Those are
        // not pinned down, only the text in front of them.
        if (c.expected.empty())
            EXPECT_TRUE(got.starts_with("a PNG picture that doesn't read (") ||
                        got.starts_with("a JPEG picture that doesn't read ("))
                << got;
        else
            EXPECT_EQ(got, c.expected);
    }
}

TEST(Backdrop, PicturesKeepStraightAlpha) {
    // Textures take straight alpha; premultiplying here would darken every
    // half-transparent pixel twice.
    Files f;
    const std::vector<std::uint8_t> px{200, 100, 50, 128};
    stbi_write_png((f.dir / "one.png").c_str(), 1, 1, 4, px.data(), 4);
    const Result r = read_picture(f.dir / "one.png");
    const auto& image = std::get<kelvane_ui::gui::ColorImage>(r);
    // PNG loses nothing, so the pixel can be compared exactly. Premultiplied by 128 / 255, the red
    // of 200 would read about 100.
    EXPECT_EQ(image.pixels[0], (std::array<std::uint8_t, 4>{200, 100, 50, 128}));
}

// Frames of the backdrop's step until `done` holds (the reading thread is
// real) or the shared deadline has passed; what the last frame drew.
template <class Done>
std::optional<kelvane_ui::gui::TextureId> step_until(kelvane_ui::testing::FrameDriver& d,
                                                     Backdrop& b, const Key& key, Done done,
                                                     std::vector<bool>* shown = nullptr) {
    // Each frame overwrites this, so a picture drawn earlier doesn't hide that the last frame drew
    // none.
    std::optional<kelvane_ui::gui::TextureId> drawn;
    const auto frame = [&] {
        d.step({}, [&](kelvane_ui::gui::Context& ctx) { drawn = b.step(ctx, key); });
        if (shown)
            shown->push_back(drawn.has_value());
    };
    // One frame runs before the condition is first looked at, so the step sees this key even if
    // the condition already holds.
    frame();
    kel_testing::wait_until(done, frame);
    return drawn;
}

TEST(Backdrop, StepUploadsOnceAndLogsFailures) {
    Files f;
    kelvane_ui::testing::FrameDriver d;
    Backdrop b;
    const Key good = key_of(f.png("good.png", 4, 4, 3));
    // The wait is on the texture and not on a number of frames, since the read finishes on its own
    // thread at an unknown moment.
    step_until(d, b, good, [&] { return b.texture.valid(); });
    ASSERT_TRUE(b.texture.valid());
    EXPECT_EQ(b.key, good);
    // With the texture uploaded no read may be left open. The checks for pending further down rest
    // on this: a step that started a read would set it again.
    EXPECT_FALSE(b.pending);
    // The same key starts no new read.
    d.step({}, [&](kelvane_ui::gui::Context& ctx) { b.step(ctx, good); });
    EXPECT_FALSE(b.pending);

    // Three bytes that match neither signature, so the failure text is known exactly.
    const Key bad = key_of(f.bytes("bad.png", {1, 2, 3}));
    // The good texture is still held from above while this key fails, which is what makes the
    // check on the drawn picture worth having.
    const auto drawn = step_until(d, b, bad, [&] { return b.failure.has_value(); });
    EXPECT_EQ(b.failure, "not a PNG or JPEG picture");
    EXPECT_EQ(b.failed, bad);
    // Another file's picture is not drawn in place of a failed one.
    EXPECT_FALSE(drawn);
    // A failed key is not read again.
    d.step({}, [&](kelvane_ui::gui::Context& ctx) { b.step(ctx, bad); });
    EXPECT_FALSE(b.pending);
}

TEST(Backdrop, ATouchedFileShowsItsNewPictureWithoutAGap) {
    Files f;
    kelvane_ui::testing::FrameDriver d;
    Backdrop b;
    const fs::path path = f.png("pic.png", 4, 4, 3);
    // The time is handed in as a plain number of seconds, so the test decides when the file is due
    // for another look without sleeping.
    const Key first = b.key_at(path, {}, 0.0);
    step_until(d, b, first, [&] { return b.texture.valid(); });
    ASSERT_TRUE(b.texture.valid());

    f.png("pic.png", 8, 2, 3);
    // Both writes can fall within one tick of the file system's clock. Pushing the time on by 5
    // seconds makes the change show in the key in any case.
    fs::last_write_time(path, fs::last_write_time(path) + std::chrono::seconds(5));
    // Within the second the file is not looked at again.
    EXPECT_EQ(b.key_at(path, {}, 0.5), first);
    // A full second after the look at 0.0 the file is examined again, and its new time gives
    // another key.
    const Key second = b.key_at(path, {}, 1.0);
    ASSERT_NE(second, first);

    std::vector<bool> shown;
    step_until(
        d, b, second, [&] { return b.key == second; }, &shown);
    EXPECT_EQ(b.texture.size(), (std::array<std::size_t, 2>{8, 2}));
    // No frame went without a picture, those before the new one was ready included: the old
    // texture stays until its successor replaces it.
    EXPECT_EQ(std::count(shown.begin(), shown.end(), false), 0);

    // Other texture options read the file again; the old picture shows meanwhile.
    kelvane_ui::gui::TextureOptions nearest;
    nearest.magnification = kelvane_ui::gui::TextureFilter::nearest;
    // Only 0.2 seconds have passed since the last look at the file, so the key differs because of
    // the options and not because of the file.
    const Key third = b.key_at(path, nearest, 1.2);
    ASSERT_NE(third, second);
    shown.clear();
    step_until(
        d, b, third, [&] { return b.key == third; }, &shown);
    EXPECT_EQ(std::count(shown.begin(), shown.end(), false), 0);
    EXPECT_EQ(d.ctx().textures()->options(b.texture.id()), nearest);

    // A broken newer version keeps the last good picture of the same file.
    f.bytes("pic.png", {0x89, 'P', 'N', 'G', 0});
    fs::last_write_time(path, fs::last_write_time(path) + std::chrono::seconds(10));
    // At 2.5 the last look, at 1.0, is more than a second old, so the broken version is noticed.
    const Key broken = b.key_at(path, nearest, 2.5);
    const auto drawn = step_until(d, b, broken, [&] { return b.failed == broken; });
    EXPECT_EQ(b.failed, broken);
    // The failed key has the same path as the texture held, so that texture is still drawn. In the
    // upload test the failed key named another file and nothing was drawn.
    EXPECT_EQ(drawn, b.texture.id());
}

TEST(Backdrop, TextureOptionsFollowTheSettings) {
    using kelvane_ui::gui::TextureFilter;
    using kelvane_ui::gui::TextureWrap;
    struct Case {
        bool smooth, repeat_x, repeat_y;
        TextureFilter magnification;
        TextureWrap wrap;
    };
    // A texture has one wrap setting for both axes, so repeating along either one asks for repeat.
    // Turning smoothing off changes magnification alone: shrinking stays linear with mipmaps in
    // all four cases.
    for (const Case& c : {Case{true, false, false, TextureFilter::linear, TextureWrap::clamp},
                          Case{false, false, false, TextureFilter::nearest, TextureWrap::clamp},
                          Case{true, true, false, TextureFilter::linear, TextureWrap::repeat},
                          Case{false, false, true, TextureFilter::nearest, TextureWrap::repeat}}) {
        kelvane_ui::theme::Background bg;
        bg.smooth = c.smooth;
        bg.repeat_x = c.repeat_x;
        bg.repeat_y = c.repeat_y;
        const auto o = options_of(bg);
        EXPECT_EQ(o.magnification, c.magnification);
        EXPECT_EQ(o.minification, TextureFilter::linear);
        EXPECT_EQ(o.wrap, c.wrap);
        EXPECT_TRUE(o.mipmaps);
    }
}

TEST(Backdrop, Placement) {
    using kelvane_ui::gui::Rect;
    using kelvane_ui::theme::Background;
    using kelvane_ui::theme::BackgroundSize;
    const Rect area{{10, 20}, {410, 320}}; // 400 × 300
    // 400 × 500, with the same top left corner as the area.
    const Rect both{{10, 20}, {410, 520}}; // this area above a 200 high one
    auto bg = [](BackgroundSize size, bool fixed, float ax, float ay) {
        Background b;
        b.image = "x.png";
        b.size = size;
        b.fixed = fixed;
        b.anchor_x = ax;
        b.anchor_y = ay;
        return b;
    };
    struct Case {
        const char* what;
        Background b;
        std::array<std::size_t, 2> size;
        kelvane_ui::gui::Vec2 scroll;
        float zoom;
        std::optional<Rect> rect;
        Rect uv;
        float rounding;
    };
    const BackgroundSize cover{}, contain{BackgroundSize::Kind::contain},
        stretch{BackgroundSize::Kind::stretch};
    Background tiled = bg(BackgroundSize::scaled(1), true, 0, 0);
    tiled.repeat_x = true;
    // Worked through for the first two: covering 400 × 300, a square picture becomes 400 × 400 and
    // loses 50 at the top and bottom, so v runs from 50 / 400 = 0.125 to 0.875. Covering 400 × 500
    // it becomes 500 × 500, so u runs from 0.1 to 0.9 and this area shows v up to 300 / 500 = 0.6.
    // For the scrolled one, 100 at zoom 2 is 200 wide and 50 of it is cut off, so u starts at
    // 0.25. Corners are rounded where the picture fills the area.
    const std::vector<Case> cases = {
        {"1 × 1 cover fills the area, its middle showing",
         bg(cover, true, 0.5f, 0.5f),
         {1, 1},
         {},
         1,
         area,
         {{0, 0.125f}, {1, 0.875f}},
         4},
        {"cover of both areas shows this one's part",
         bg(cover, true, 0.5f, 0.5f),
         {1, 1},
         {},
         1,
         area,
         {{0.1f, 0}, {0.9f, 0.6f}},
         4},
        {"contain, centred",
         bg(contain, true, 0.5f, 0.5f),
         {100, 100},
         {},
         1,
         Rect{{60, 20}, {360, 320}},
         {{0, 0}, {1, 1}},
         0},
        {"stretch", bg(stretch, true, 0, 0), {7, 3}, {}, 1, area, {{0, 0}, {1, 1}}, 4},
        {"fixed ignores scroll and zoom",
         bg(BackgroundSize::scaled(2), true, 1, 1),
         {50, 50},
         {300, 40},
         1.7f,
         Rect{{310, 220}, {410, 320}},
         {{0, 0}, {1, 1}},
         0},
        {"scrolled and zoomed with the area",
         bg(BackgroundSize::scaled(1), false, 0, 0),
         {100, 100},
         {50, 0},
         2,
         Rect{{10, 20}, {160, 220}},
         {{0.25f, 0}, {1, 1}},
         0},
        {"repeat x only tiles across",
         tiled,
         {100, 100},
         {},
         1,
         Rect{{10, 20}, {410, 120}},
         {{0, 0}, {4, 1}},
         0},
        {"scrolled out of sight",
         bg(BackgroundSize::scaled(1), false, 0, 0),
         {100, 100},
         {500, 0},
         1,
         std::nullopt,
         {},
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The canvas is picked by the start of the case's name, so renaming that case would
        // quietly test it against the single area.
        const Rect canvas = std::string_view(c.what).starts_with("cover of both") ? both : area;
        const auto p = place(c.b, c.size, area, c.scroll, c.zoom, canvas);
        ASSERT_EQ(p.has_value(), c.rect.has_value());
        if (!p)
            continue;
        EXPECT_EQ(p->rect, *c.rect);
        // The texture coordinates come from divisions, so they get a tolerance; the rectangles
        // above are compared exactly.
        EXPECT_NEAR(p->uv.min.x, c.uv.min.x, 1e-5);
        EXPECT_NEAR(p->uv.min.y, c.uv.min.y, 1e-5);
        EXPECT_NEAR(p->uv.max.x, c.uv.max.x, 1e-5);
        EXPECT_NEAR(p->uv.max.y, c.uv.max.y, 1e-5);
        EXPECT_EQ(p->rounding, c.rounding);
    }
}

TEST(Backdrop, TintFollowsTheOpacity) {
    struct Case {
        float opacity;
        std::uint8_t a;
    };
    // Half opacity is 127.5, rounded up to 128. Values outside 0 to 1 are clamped, and NaN, which
    // a plain clamp lets through, has to come out as 0.
    for (const Case& c : {Case{0.5f, 128}, Case{1, 255}, Case{0, 0}, Case{3, 255}, Case{-1, 0},
                          Case{std::numeric_limits<float>::quiet_NaN(), 0}}) {
        SCOPED_TRACE(c.opacity);
        kelvane_ui::theme::Background b;
        b.opacity = c.opacity;
        const auto p = place(b, {1, 1}, {{0, 0}, {10, 10}}, {}, 1, {{0, 0}, {10, 10}});
        ASSERT_TRUE(p);
        // White at that alpha, whatever the kit's premultiplication: the
        // picture keeps its colours and only fades (or shows not at all).
        const std::uint8_t white = c.a == 0 ? 0 : 255;
        // At alpha 0 a premultiplied colour has lost its red, green and blue, so the way back
        // gives black and not white.
        EXPECT_EQ(kelvane_ui::theme::straight(p->tint),
                  (std::array<std::uint8_t, 4>{white, white, white, c.a}));
    }
}

} // namespace
