// Reading a theme's background picture: the file, then PNG or JPEG.

#include "kelplugin/editor/backdrop.hpp"
#include "kelplugin/editor/read_regular.hpp"

#include <stb_image.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kelplugin::editor::backdrop {

namespace {

using kelvane_ui::gui::ColorImage;

std::string failure_text() {
    const char* why = stbi_failure_reason();
    return why ? why : "unknown error";
}

std::string too_large(int w, int h) {
    return std::to_string(w) + " \u00d7 " + std::to_string(h) + " pixels: at most " +
           std::to_string(max_side) + " a side";
}

// Sizes first, so an oversized picture (on a side or in memory) is refused
// before any pixel memory is taken; then 8-bit RGBA whatever the file's own
// layout.
Result decoded(std::span<const std::uint8_t> bytes, std::string_view kind) {
    if (bytes.size() > static_cast<std::size_t>(std::numeric_limits<int>::max()))
        return "a " + std::string(kind) + " picture that doesn't read (too large)";
    const int length = static_cast<int>(bytes.size());
    int w = 0, h = 0, channels = 0;
    if (!stbi_info_from_memory(bytes.data(), length, &w, &h, &channels))
        return "a " + std::string(kind) + " picture that doesn't read (" + failure_text() + ")";
    if (w > max_side || h > max_side)
        return too_large(w, h);
    if (!picture_fits_memory(static_cast<std::uint64_t>(w), static_cast<std::uint64_t>(h)))
        return "a " + std::string(kind) + " picture that doesn't read (" + std::to_string(w) +
               " \u00d7 " + std::to_string(h) + " pixels take more than " +
               std::to_string(max_picture_bytes >> 20) + " MiB)";
    std::unique_ptr<stbi_uc, void (*)(void*)> pixels(
        stbi_load_from_memory(bytes.data(), length, &w, &h, &channels, 4), stbi_image_free);
    if (!pixels)
        return kind == "JPEG" ? "a JPEG picture that doesn't read (" + failure_text() + ")"
                              : failure_text();
    ColorImage image(static_cast<std::size_t>(w), static_cast<std::size_t>(h));
    const stbi_uc* p = pixels.get();
    // Straight alpha, as textures take their pixels.
    for (auto& px : image.pixels) {
        px = {p[0], p[1], p[2], p[3]};
        p += 4;
    }
    return image;
}

} // namespace

std::variant<std::string, std::string> read_whole(const std::filesystem::path& path) {
    return read_regular(path, max_file_bytes,
                        "larger than " + std::to_string(max_file_bytes >> 20) + " MiB");
}

Result read_png(std::span<const std::uint8_t> bytes) {
    return decoded(bytes, "PNG");
}

Result read_jpeg(std::span<const std::uint8_t> bytes) {
    return decoded(bytes, "JPEG");
}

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
    const std::string& b = std::get<0>(bytes);
    return decode({reinterpret_cast<const std::uint8_t*>(b.data()), b.size()});
}

} // namespace kelplugin::editor::backdrop
