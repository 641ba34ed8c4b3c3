#pragma once

// The look's background picture for the patch areas: read and decoded on a
// thread of its own while the frames go on, then uploaded as a texture.

#include "kelvane_ui/gui/context.hpp"
#include "kelvane_ui/gui/texture.hpp"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <variant>

namespace kelplugin::editor::backdrop {

// A decoded picture (premultiplied) or why it could not be had.
using Result = std::variant<kelvane_ui::gui::ColorImage, std::string>;

// Where the reading thread leaves its result; empty while it runs.
struct Slot {
    std::mutex lock;
    std::optional<Result> result;
};

// What identifies a picture read: a new modification time reads it again.
struct Key {
    std::filesystem::path path;
    std::optional<std::filesystem::file_time_type> modified;
    bool operator==(const Key&) const = default;
};
// The key of a picture as the file system reports it now.
Key key_of(const std::filesystem::path& path);

// Pictures larger than this on a side are refused.
inline constexpr int max_side = 8192;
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
    std::optional<std::string> failure;

    // Once per frame: starts a read when the wanted picture differs from the
    // shown and the pending one, looks into the slot (asking for a frame
    // after 50 ms while it is empty), uploads a picture and logs a failure.
    void step(kelvane_ui::gui::Context& ctx, const std::optional<Key>& wanted);
};

} // namespace kelplugin::editor::backdrop
