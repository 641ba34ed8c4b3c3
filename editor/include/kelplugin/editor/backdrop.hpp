#pragma once

// The look's background picture for the patch areas: read and decoded on a
// thread of its own while the frames go on, then uploaded as a texture.

#include "kelplugin/editor/picture_limits.hpp"
#include "kelvane_ui/gui/context.hpp"
#include "kelvane_ui/gui/texture.hpp"
#include "kelvane_ui/theme/background.hpp"
#include "kelvane_ui/theme/color.hpp"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <variant>

namespace kelplugin::editor::backdrop {

// A decoded picture (straight alpha, as textures take it) or why it could not
// be had.
using Result = std::variant<kelvane_ui::gui::ColorImage, std::string>;

// Where the reading thread leaves its result; empty while it runs.
struct Slot {
    std::mutex lock;
    std::optional<Result> result;
};

// What identifies a picture read: a new modification time or other texture
// options read it again.
struct Key {
    std::filesystem::path path;
    std::optional<std::filesystem::file_time_type> modified;
    kelvane_ui::gui::TextureOptions options;
    bool operator==(const Key&) const = default;
};
// The key of a picture as the file system reports it now.
Key key_of(const std::filesystem::path& path, kelvane_ui::gui::TextureOptions options = {});

// The texture options the look's settings ask for.
kelvane_ui::gui::TextureOptions options_of(const kelvane_ui::theme::Background& b);

// Where the picture lands in an area and which part of it shows.
struct Placement {
    kelvane_ui::gui::Rect rect; // the visible part, clipped to the area
    kelvane_ui::gui::Rect uv;   // beyond 0..1 along a repeating axis
    float rounding = 0;         // the area's own corners when it covers them
    kelvane_ui::Color32 tint;   // white at the look's opacity
};
// The picture of `size` pixels placed in `area` (scrolled by `scroll` at
// `zoom`); a fixed picture is placed in `canvas`, the rectangle of both areas,
// and stays put. None when nothing of it shows.
std::optional<Placement> place(const kelvane_ui::theme::Background& b,
                               std::array<std::size_t, 2> size, kelvane_ui::gui::Rect area,
                               kelvane_ui::gui::Vec2 scroll, float zoom,
                               kelvane_ui::gui::Rect canvas);

// Pictures larger than this on a side are refused; the PNG decoder's own
// working memory is held to max_picture_bytes.
inline constexpr int max_side = static_cast<int>(max_picture_side);
// Files larger than this are not read.
inline constexpr std::uintmax_t max_file_bytes = std::uintmax_t{256} << 20;

// The whole of a regular file, opened without waiting (a pipe or a device
// never blocks and is refused), or the error text.
std::variant<std::string, std::string> read_whole(const std::filesystem::path& path);
// PNG or JPEG by their first bytes.
Result decode(std::span<const std::uint8_t> bytes);
Result read_png(std::span<const std::uint8_t> bytes);
Result read_jpeg(std::span<const std::uint8_t> bytes);
// The reading thread's work: read, decode.
Result read_picture(const std::filesystem::path& path);

// Starts a thread that reads the picture into a fresh slot. The thread holds
// the slot with the caller and ends on its own; nothing waits for it.
std::shared_ptr<Slot> read_off(const std::filesystem::path& path);

// One per patch view: the picture shown, the read under way, the last failure.
struct Backdrop {
    std::optional<Key> key;
    kelvane_ui::gui::TextureHandle texture; // not valid until one was decoded
    std::optional<std::pair<Key, std::shared_ptr<Slot>>> pending;
    std::optional<Key> failed; // not read again while it stays the wanted key
    std::optional<std::string> failure;

    // The file's metadata as last looked at, and when (input time).
    std::optional<std::filesystem::path> looked_path;
    std::optional<std::filesystem::file_time_type> looked_time;
    double looked_at = 0;

    // The key of the picture at `path`; the file's time is looked up at most
    // once a second of input time.
    Key key_at(const std::filesystem::path& path, kelvane_ui::gui::TextureOptions options,
               double now);

    // Reads and decodes the picture on the calling thread as the pending read
    // of `key`, for a frame that must show it at once.
    void read_now(const Key& key);

    // Once per frame: starts a read when the wanted picture differs from the
    // shown, the pending and the failed one, looks into the slot (asking for
    // a frame after 50 ms while it is empty), uploads a picture and logs a
    // failure. Gives the texture to draw: the last good picture of the wanted
    // path, whatever its time and options.
    std::optional<kelvane_ui::gui::TextureId> step(kelvane_ui::gui::Context& ctx,
                                                   const std::optional<Key>& wanted);
};

} // namespace kelplugin::editor::backdrop
