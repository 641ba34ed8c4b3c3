#pragma once

// The UI drawn into a picture without a window or a GPU: a private GUI context
// of a given size and scale, its textures, and a software rasteriser of the
// GUI's textured triangles into a floating-point target.
//
// Textures and vertex colours are straight alpha, as the GUI blends them: a
// fetched texel times the vertex colour is premultiplied just before the
// source-over blend, so the target holds premultiplied colour.

#include "kelvane_ui/gui/context.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <vector>

namespace kelvane_ui::snapshot {

using Rgba = std::array<float, 4>;

// One texture of the GUI: 8-bit RGBA texels, read as each byte ÷ 255.
struct Texture {
    using Texel = std::array<std::uint8_t, 4>;
    // A smaller copy, half the size of the one before (rounded down, at least
    // 1), each texel the mean of those it stands for.
    struct Level {
        std::vector<Texel> pixels;
        std::size_t width = 0;
        std::size_t height = 0;
    };

    std::vector<Texel> pixels; // width × height, rows from the top
    std::size_t width = 0;
    std::size_t height = 0;
    gui::TextureWrap wrap = gui::TextureWrap::clamp;
    // Down to 1 × 1, for a texture whose options ask for mipmaps.
    std::vector<Level> mipmaps;

    static Texture from_delta(const gui::ImageDelta& delta);
    // A whole image replaces the texture; a patch is copied in at its place
    // (texels falling outside the texture are dropped).
    void apply(const gui::ImageDelta& delta);
    // The bilinear sample at texel position (s, t), each index wrapped.
    Rgba sample(double s, double t) const;
    // The same at a level of detail: 0 the texture itself, 1 its first
    // smaller copy; between two levels their samples are mixed.
    Rgba sample(double s, double t, double level) const;
};

// Whole pixels: first column and row, end column and row (excluded).
struct ClipRect {
    long x0 = 0;
    long y0 = 0;
    long x1 = 0;
    long y1 = 0;
};

struct Target {
    std::size_t width = 0;
    std::size_t height = 0;
    std::vector<Rgba> pixels; // premultiplied, all zero at first

    Target(std::size_t w, std::size_t h) : width(w), height(h), pixels(w * h, Rgba{}) {}
    // Fills one triangle (positions in points) inside the clip rectangle.
    void triangle(const std::array<gui::Vertex, 3>& vertices, const ClipRect& clip,
                  const Texture& texture, float scale);
    // Each channel clamped to 0 … 1, times 255, rounded.
    gui::ColorImage to_image() const;
};

// A finished picture: 3 bytes (red, green, blue) per pixel, rows from the top.
// What no opaque drawing covers shows over black.
struct Picture {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::vector<std::uint8_t> rgb;
};

// PNG bytes (8 bits per channel, not interlaced) of a picture: RGB, or RGBA
// rows of 4 × width bytes. None when encoding fails.
std::optional<std::vector<std::uint8_t>> encode_png(const Picture& picture);
std::optional<std::vector<std::uint8_t>> encode_png_rgba(std::uint32_t width, std::uint32_t height,
                                                         const std::vector<std::uint8_t>& rgba);

class Snapshot {
public:
    // A picture of width × height points at `scale` pixels per point.
    Snapshot(float width, float height, float scale);

    gui::Context& context() { return context_; }
    float width() const { return width_; }
    float height() const { return height_; }
    float scale() const { return scale_; }
    const std::map<gui::TextureId, Texture>& textures() const { return textures_; }

    // One frame's output into a picture (premultiplied RGBA): applies its
    // texture changes, fills every mesh into a transparent target of the
    // picture's size, then frees the textures it lists.
    gui::ColorImage paint(const gui::FullOutput& output);
    // The same into a target of the given size in pixels.
    gui::ColorImage paint(const gui::FullOutput& output, std::size_t width, std::size_t height);

    // One pass: a frame at the snapshot's input time (then advanced by 1/60 s)
    // with the events, whose contents draw inside a central panel filled with
    // the look's window colour; afterwards wants_repaint() tells whether the
    // GUI asked to be run again at once.
    Picture run(std::vector<gui::Event> events, const std::function<void(gui::Ui&)>& contents);
    bool wants_repaint() const { return wants_repaint_; }
    double time() const { return time_; }

private:
    double time_ = 0;
    bool wants_repaint_ = false;
    gui::Context context_;
    std::map<gui::TextureId, Texture> textures_;
    float width_;
    float height_;
    float scale_;
};

} // namespace kelvane_ui::snapshot
