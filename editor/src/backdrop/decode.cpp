// Reading a theme's background picture: the file, then PNG (libpng, its
// working memory held to 64 MiB) or JPEG (stb_image), at most 8192 pixels a
// side either way.

#include "kelplugin/editor/backdrop.hpp"
#include "kelplugin/editor/read_regular.hpp"

#include <png.h>
#include <stb_image.h>

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <limits>

namespace kelplugin::editor::backdrop {

namespace {

using kelvane_ui::gui::ColorImage;

// The reason may be null, and a std::string must not be built from a null pointer.
std::string stb_failure() {
    const char* why = stbi_failure_reason();
    return why ? why : "unknown error";
}

std::string too_large(std::uint64_t w, std::uint64_t h) {
    return std::to_string(w) + " \u00d7 " + std::to_string(h) + " pixels: at most " +
           std::to_string(max_side) + " a side";
}

// What the PNG decoder reads from, and the last error it reported.
struct PngInput {
    // The reading position, at, never passes bytes.size(), because it moves only after the check
    // in png_input; the subtraction there therefore can't wrap.
    std::span<const std::uint8_t> bytes;
    std::size_t at = 0;
    char error[256] = {};
};

void png_input(png_structp png, png_bytep out, png_size_t n) {
    auto* in = static_cast<PngInput*>(png_get_io_ptr(png));
    // Compares with what is left rather than adding n to at, a sum that could overflow. png_error
    // doesn't return, so the copy below runs only when n bytes are there.
    if (n > in->bytes.size() - in->at)
        png_error(png, "the picture ends too soon");
    std::memcpy(out, in->bytes.data() + in->at, n);
    in->at += n;
}

void png_failed(png_structp png, png_const_charp message) {
    auto* in = static_cast<PngInput*>(png_get_error_ptr(png));
    // Copied into the fixed buffer, cut to 255 characters if longer, because the text has to
    // outlast the jump and be read afterwards by read_png.
    std::snprintf(in->error, sizeof in->error, "%s", message ? message : "unknown error");
    // libpng requires an error handler not to return. The jump lands in the setjmp of the step
    // that is running, which then returns false.
    png_longjmp(png, 1);
}

// Replaces libpng's default handler, which prints to stderr. A warning doesn't stop the decoding.
void png_warned(png_structp, png_const_charp) {}

// The steps that may fail hold nothing that needs destroying: the decoder
// leaves them by a long jump.
bool png_header(png_structp png, png_infop info) {
    // setjmp gives 0 when first called and non-zero when png_failed jumps back. The target is
    // valid only while this function is running, so each step sets its own instead of relying on
    // the previous one's.
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_read_info(png, info);
    return true;
}

bool png_expanded(png_structp png, png_infop info) {
    if (setjmp(png_jmpbuf(png)))
        return false;
    // Expanding turns a palette into RGB, grey of fewer than 8 bits into 8, and a transparency
    // chunk into alpha; stripping cuts 16 bits to 8. They must be set before png_read_update_info,
    // which makes the row size and channel count describe the converted pixels.
    png_set_expand(png);
    png_set_strip_16(png);
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    return true;
}

bool png_rows(png_structp png, png_bytepp rows) {
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_read_image(png, rows);
    return true;
}

} // namespace

// Both alternatives are strings, so only the index tells them apart: 0 holds the contents, 1 the
// error. The shift by 20 turns the byte limit into MiB for the message.
std::variant<std::string, std::string> read_whole(const std::filesystem::path& path) {
    return read_regular(path, max_file_bytes,
                        "larger than " + std::to_string(max_file_bytes >> 20) + " MiB");
}

Result read_png(std::span<const std::uint8_t> bytes) {
    PngInput input{bytes};
    // libpng keeps the address of input for errors here and for reading below, so input must
    // outlive the decoder. It is declared before done and is therefore destroyed after it.
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &input, png_failed, png_warned);
    if (png == nullptr)
        return std::string("a PNG picture that doesn't read (no decoder)");
    png_infop info = png_create_info_struct(png);
    // Frees the decoder at each return below, including the one where the info struct couldn't be
    // made and is passed as null.
    struct Done {
        png_structp& png;
        png_infop& info;
        ~Done() { png_destroy_read_struct(&png, info ? &info : nullptr, nullptr); }
    } done{png, info};
    if (info == nullptr)
        return std::string("a PNG picture that doesn't read (no decoder)");
    png_set_read_fn(png, &input, png_input);
    // The decoder's own working memory (a chunk, a text, a colour profile).
    png_set_chunk_malloc_max(png, max_picture_bytes);
    if (!png_header(png, info))
        return "a PNG picture that doesn't read (" + std::string(input.error) + ")";
    // The size is known from the header alone, so a picture that is too large is refused before
    // its pixel memory is taken.
    const std::uint64_t w = png_get_image_width(png, info);
    const std::uint64_t h = png_get_image_height(png, info);
    if (w > max_picture_side || h > max_picture_side)
        return too_large(w, h);
    if (!png_expanded(png, info))
        return std::string(input.error);
    const int colour = png_get_color_type(png, info);
    const std::size_t channels = png_get_channels(png, info);
    if (colour == PNG_COLOR_TYPE_PALETTE)
        return std::string("its colours weren't read");
    // The copy below steps one byte per channel, so a row must be exactly that long: 100 pixels of
    // RGBA are 400 bytes, while 16-bit channels would make 800.
    const std::size_t row = png_get_rowbytes(png, info);
    if (row != w * channels)
        return std::string("its colours weren't read");
    // The buffers live here and not inside png_rows, where a long jump would skip their
    // destructors. Each row pointer aims into the one block, so pixels must not be resized
    // afterwards.
    std::vector<std::uint8_t> pixels(row * h, 0);
    std::vector<png_bytep> rows(h);
    for (std::size_t y = 0; y < h; ++y)
        rows[y] = pixels.data() + y * row;
    if (!png_rows(png, rows.data()))
        return std::string(input.error);
    ColorImage image(static_cast<std::size_t>(w), static_cast<std::size_t>(h));
    const std::uint8_t* p = pixels.data();
    for (auto& px : image.pixels) {
        // After the conversion, one channel is grey, two are grey and alpha, three are RGB and
        // four RGBA. Grey is copied to all three colours, and a missing alpha becomes 255.
        switch (channels) {
        case 1:
            px = {p[0], p[0], p[0], 255};
            break;
        case 2:
            px = {p[0], p[0], p[0], p[1]};
            break;
        case 3:
            px = {p[0], p[1], p[2], 255};
            break;
        default:
            px = {p[0], p[1], p[2], p[3]};
            break;
        }
        p += channels;
    }
    return image;
}

Result read_jpeg(std::span<const std::uint8_t> bytes) {
    const auto failed = [](const std::string& why) {
        return "a JPEG picture that doesn't read (" + why + ")";
    };
    // stb_image takes the length as an int, so a larger buffer can't be described to it.
    if (bytes.size() > static_cast<std::size_t>(std::numeric_limits<int>::max()))
        return failed("too large");
    const int length = static_cast<int>(bytes.size());
    int w = 0, h = 0, channels = 0;
    // Its size first, so an oversized one is refused before any pixel memory
    // is taken.
    if (!stbi_info_from_memory(bytes.data(), length, &w, &h, &channels))
        return failed(stb_failure());
    if (w > max_side || h > max_side)
        return failed(too_large(static_cast<std::uint64_t>(w), static_cast<std::uint64_t>(h)));
    // The 4 asks for RGBA whatever the file holds, which is why the loop below steps by four;
    // channels receives the file's own count and isn't used. The pointer frees the pixels with
    // stb's own function on each way out.
    std::unique_ptr<stbi_uc, void (*)(void*)> pixels(
        stbi_load_from_memory(bytes.data(), length, &w, &h, &channels, 4), stbi_image_free);
    if (!pixels)
        return failed(stb_failure());
    ColorImage image(static_cast<std::size_t>(w), static_cast<std::size_t>(h));
    const stbi_uc* p = pixels.get();
    // Straight alpha, as textures take their pixels.
    for (auto& px : image.pixels) {
        px = {p[0], p[1], p[2], p[3]};
        p += 4;
    }
    return image;
}

// The leading bytes decide the format, not the file's extension. The size is tested first, so an
// empty or very short file falls through to the message without reading past its end.
Result decode(std::span<const std::uint8_t> bytes) {
    if (bytes.size() >= 4 && bytes[0] == 0x89 && bytes[1] == 'P' && bytes[2] == 'N' &&
        bytes[3] == 'G')
        return read_png(bytes);
    if (bytes.size() >= 3 && bytes[0] == 0xFF && bytes[1] == 0xD8 && bytes[2] == 0xFF)
        return read_jpeg(bytes);
    return std::string("not a PNG or JPEG picture");
}

Result read_picture(const std::filesystem::path& path) {
    auto bytes = read_whole(path);
    if (bytes.index() == 1)
        return std::get<1>(std::move(bytes));
    // The span passed on only views this string, so bytes has to stay alive until decode returns.
    const std::string& b = std::get<0>(bytes);
    return decode({reinterpret_cast<const std::uint8_t*>(b.data()), b.size()});
}

} // namespace kelplugin::editor::backdrop
