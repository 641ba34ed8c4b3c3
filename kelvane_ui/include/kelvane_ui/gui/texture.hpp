#pragma once

// Textures: our handle, their pictures, and the store that records each
// frame's changes for the renderer (whole pictures, patches, frees).
//
// Pixels are 8-bit sRGB RGBA with straight alpha, rows top to bottom, as the
// GUI library's vertex colours and blending are. Texture 0 is the font atlas.

#include "kelvane_ui/gui/geometry.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace kelvane_ui::gui {

struct TextureId {
    std::uint64_t value = 0;
    constexpr bool operator==(const TextureId&) const = default;
    constexpr auto operator<=>(const TextureId&) const = default;
    static constexpr TextureId font_atlas() { return {0}; }
};

enum class TextureFilter : std::uint8_t { nearest, linear };
enum class TextureWrap : std::uint8_t { clamp, repeat, mirrored };

struct TextureOptions {
    TextureFilter magnification = TextureFilter::linear;
    TextureFilter minification = TextureFilter::linear;
    TextureWrap wrap = TextureWrap::clamp;
    // Smaller copies of the picture, mixed linearly, for drawing it smaller.
    bool mipmaps = false;
    constexpr bool operator==(const TextureOptions&) const = default;
};

// An RGBA picture.
struct ColorImage {
    std::size_t width = 0;
    std::size_t height = 0;
    std::vector<std::array<std::uint8_t, 4>> pixels; // width × height

    ColorImage() = default;
    ColorImage(std::size_t w, std::size_t h, std::array<std::uint8_t, 4> fill = {0, 0, 0, 0})
        : width(w), height(h), pixels(w * h, fill) {}
    std::array<std::uint8_t, 4>& at(std::size_t x, std::size_t y) { return pixels[y * width + x]; }
    const std::array<std::uint8_t, 4>& at(std::size_t x, std::size_t y) const {
        return pixels[y * width + x];
    }
};

// One change of one texture: a whole new picture (no pos), or a patch written
// at pos into the picture it already has.
struct ImageDelta {
    ColorImage image;
    TextureOptions options;
    std::optional<std::array<std::size_t, 2>> pos;
    bool is_whole() const { return !pos; }
};

// A frame's texture changes, applied in order: first every set, then every free.
struct TexturesDelta {
    std::vector<std::pair<TextureId, ImageDelta>> set;
    std::vector<TextureId> free;
    bool empty() const { return set.empty() && free.empty(); }
    void append(TexturesDelta&& later);
};

// The textures of one GUI context. Any thread may change textures; the frame
// takes the changes recorded so far at its end.
class TextureStore {
public:
    // A new texture with a whole picture.
    TextureId alloc(std::string name, ColorImage image, TextureOptions options = {});
    // Replaces the picture, or writes a patch at pos when one is given. A patch
    // that does not fit inside the texture is dropped.
    void set(TextureId id, ImageDelta delta);
    void free(TextureId id);
    // The size and options of a live texture.
    std::optional<std::array<std::size_t, 2>> size(TextureId id) const;
    std::optional<TextureOptions> options(TextureId id) const;
    std::optional<std::string> name(TextureId id) const;
    std::size_t live_count() const;

    TexturesDelta take_delta();
    // The context's own: a newly baked font atlas, as texture 0.
    void set_font_atlas(ColorImage image);

private:
    struct Meta {
        std::string name;
        std::size_t width = 0;
        std::size_t height = 0;
        TextureOptions options;
    };
    mutable std::mutex mutex_;
    std::uint64_t next_ = 1; // 0 is the font atlas
    std::vector<std::pair<TextureId, Meta>> live_;
    TexturesDelta delta_;

    Meta* find(TextureId id);
    const Meta* find(TextureId id) const;
};

// Owns one texture of a store and frees it when dropped.
class TextureHandle {
public:
    TextureHandle() = default;
    TextureHandle(std::shared_ptr<TextureStore> store, TextureId id)
        : store_(std::move(store)), id_(id) {}
    TextureHandle(TextureHandle&& o) noexcept { *this = std::move(o); }
    TextureHandle& operator=(TextureHandle&& o) noexcept;
    TextureHandle(const TextureHandle&) = delete;
    TextureHandle& operator=(const TextureHandle&) = delete;
    ~TextureHandle() { reset(); }

    TextureId id() const { return id_; }
    bool valid() const { return store_ != nullptr; }
    // (width, height) in pixels.
    std::array<std::size_t, 2> size() const;
    void set(ColorImage image, TextureOptions options = {});
    void set_patch(std::size_t x, std::size_t y, ColorImage image);
    void reset();

private:
    std::shared_ptr<TextureStore> store_;
    TextureId id_;
};

} // namespace kelvane_ui::gui
