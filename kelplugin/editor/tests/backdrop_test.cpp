// The theme's background picture: files of every kind the decoder meets, each
// giving its picture or its error text without waiting, and the frame-side
// step that uploads it.

#include "kelplugin/editor/backdrop.hpp"
#include "kelvane_ui/testing/frame_driver.hpp"

#include <gtest/gtest.h>

#include <stb_image_write.h>

#include <fstream>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

using namespace kelplugin::editor::backdrop;
namespace fs = std::filesystem;

namespace {

// A scratch folder named after the process id, so test programs running side by side do not share
// it. It is emptied first, in case an earlier process with the same id left files behind, and
// removed at the end.
struct Files {
    fs::path dir = fs::temp_directory_path() / ("kel-backdrop-" + std::to_string(::getpid()));
    Files() {
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    ~Files() { fs::remove_all(dir); }
    fs::path bytes(const std::string& name, const std::vector<std::uint8_t>& b) {
        // The stream is a temporary, closed at the end of this statement, so the file is complete
        // before its path is returned.
        std::ofstream(dir / name, std::ios::binary)
            .write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
        return dir / name;
    }
    fs::path png(const std::string& name, int w, int h, int comp) {
        std::vector<std::uint8_t> px(static_cast<std::size_t>(w * h * comp), 128);
        stbi_write_png((dir / name).c_str(), w, h, comp, px.data(), w * comp);
        return dir / name;
    }
};

// PNG stores its integers with the highest byte first: the shifts run 24, 16, 8, 0, so 9000
// (0x2328) becomes 00 00 23 28.
void be32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    for (int s = 24; s >= 0; s -= 8)
        out.push_back(static_cast<std::uint8_t>(v >> s));
}

// The length counts the data alone, while the checksum covers the type and the data, which is why
// the two are joined in one buffer first. The type must have at least four characters.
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
    // After width and height come bit depth and colour type, then compression, filter and
    // interlace, all left at 0.
    header.insert(header.end(), {depth, color_type, 0, 0, 0});
    chunk(out, "IHDR", header);
    // Colour type 3 is a palette picture, and its PLTE chunk has to come before the pixel data.
    if (color_type == 3)
        chunk(out, "PLTE", {255, 0, 0, 0, 0, 255});
    // Bytes in one row of two pixels: 16-bit RGBA gives 2 * 4 * 16 / 8 = 16, and a palette picture
    // of depth 8 gives one byte per pixel.
    const std::size_t row = color_type == 6 ? 2 * 4 * depth / 8 : 2;
    std::vector<std::uint8_t> raw;
    for (int y = 0; y < 2; ++y) {
        // Each row starts with its filter type; 0 leaves the bytes as they are.
        raw.push_back(0);
        for (std::size_t i = 0; i < row; ++i)
            raw.push_back(color_type == 3 ? 0x40 : static_cast<std::uint8_t>(0x80 + i));
    }
    // compressBound gives the worst case for the buffer. compress then overwrites size with the
    // real length, so the buffer is cut to it before it becomes a chunk.
    uLongf size = compressBound(static_cast<uLong>(raw.size()));
    std::vector<std::uint8_t> packed(size);
    compress(packed.data(), &size, raw.data(), static_cast<uLong>(raw.size()));
    packed.resize(size);
    chunk(out, "IDAT", packed);
    chunk(out, "IEND", {});
    return out;
}

// Turns both outcomes into one string, so a single table can hold sizes and error texts, and an
// unexpected error shows its message when a comparison fails.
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
    // Opening a FIFO for reading normally blocks until a writer comes. Nothing writes here, so a
    // reader that simply opened the file would hang the test.
    ASSERT_EQ(::mkfifo((f.dir / "fifo").c_str(), 0600), 0);
    fs::create_directories(f.dir / "folder");
    struct Case {
        const char* name;
        fs::path path;
        std::string expected;
    };
    // The two wide pictures pin the limit from both sides: 8192 pixels still read, 9000 do not.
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
        {"8192 wide", f.png("edge.png", 8192, 100, 1), "8192x100"},
        {"a broken PNG", f.bytes("broken.png", {0x89, 'P', 'N', 'G', 1, 2, 3}), ""},
        {"a FIFO", f.dir / "fifo", "not a regular file"},
        {"a folder", f.dir / "folder", "Is a directory"},
        {"missing", f.dir / "none.png", "No such file or directory"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string got = text_of(read_picture(c.path));
        // A case with no expected text is checked only by how its message opens, which leaves the
        // decoder's reason in the brackets free.
        if (c.expected.empty())
            EXPECT_TRUE(got.starts_with("a PNG picture that doesn't read (")) << got;
        else
            EXPECT_EQ(got, c.expected);
    }
}

// Each colour is scaled by alpha / 255: 200 * 128 / 255 is about 100.4 and gives 100, 100 gives 50
// and 50 gives 25. Alpha itself stays 128.
TEST(Backdrop, PicturesArePremultiplied) {
    Files f;
    const std::vector<std::uint8_t> px{200, 100, 50, 128};
    stbi_write_png((f.dir / "one.png").c_str(), 1, 1, 4, px.data(), 4);
    const Result r = read_picture(f.dir / "one.png");
    const auto& image = std::get<kelvane_ui::gui::ColorImage>(r);
    EXPECT_EQ(image.pixels[0], (std::array<std::uint8_t, 4>{100, 50, 25, 128}));
}

TEST(Backdrop, StepUploadsOnceAndLogsFailures) {
    Files f;
    kelvane_ui::testing::FrameDriver d;
    Backdrop b;
    const Key good = key_of(f.png("good.png", 4, 4, 3));
    // The picture may take several frames to arrive, so step is repeated with the same key. The
    // 500 tries with 2 ms of sleep bound the wait to about a second plus the frames' own time.
    for (int i = 0; i < 500 && !b.texture.valid(); ++i) {
        d.step({}, [&](kelvane_ui::gui::Context& ctx) { b.step(ctx, good); });
        if (!b.texture.valid())
            ::usleep(2000);
    }
    ASSERT_TRUE(b.texture.valid());
    EXPECT_EQ(b.key, good);
    EXPECT_FALSE(b.pending);
    // The same key starts no new read.
    d.step({}, [&](kelvane_ui::gui::Context& ctx) { b.step(ctx, good); });
    EXPECT_FALSE(b.pending);

    // A new key on the same Backdrop starts another read. Three bytes that match neither format
    // make it fail, and the loop waits for the failure as the one above waits for the texture.
    const Key bad = key_of(f.bytes("bad.png", {1, 2, 3}));
    for (int i = 0; i < 500 && !b.failure; ++i) {
        d.step({}, [&](kelvane_ui::gui::Context& ctx) { b.step(ctx, bad); });
        if (!b.failure)
            ::usleep(2000);
    }
    EXPECT_EQ(b.failure, "not a PNG or JPEG picture");
}

} // namespace
