#pragma once

// The painter of one layer inside a clip rectangle. Colours are the theme's GUI
// colours (premultiplied, Color32); the painter converts them to the GUI
// library's straight-alpha colours. Shapes with coordinates that are not numbers
// are skipped. Use it only inside a frame (Context::run).

#include "kelvane_ui/gui/fonts.hpp"
#include "kelvane_ui/gui/geometry.hpp"
#include "kelvane_ui/gui/layer.hpp"
#include "kelvane_ui/gui/texture.hpp"
#include "kelvane_ui/theme/color.hpp"

#include <span>
#include <string_view>

struct ImGuiWindow;

namespace kelvane_ui::gui {

class Context;

struct Stroke {
    float width = 0;
    Color32 color;
    bool is_visible() const { return width > 0 && color.a > 0; }
};

class Painter {
public:
    Painter(Context& ctx, Layer layer, Rect clip) : ctx_(&ctx), layer_(layer), clip_(clip) {}
    // Draws into the library's window (a popup, a scrolling area) instead of
    // the layer's own.
    Painter(Context& ctx, Layer layer, Rect clip, ImGuiWindow* window)
        : ctx_(&ctx), layer_(layer), clip_(clip), window_(window) {}

    Context& ctx() const { return *ctx_; }
    Layer layer() const { return layer_; }
    Rect clip_rect() const { return clip_; }
    // The same layer, clipped further to the rectangle.
    Painter with_clip_rect(Rect r) const {
        return Painter(*ctx_, layer_, clip_.intersect(r), window_);
    }
    float pixels_per_point() const;

    void rect_filled(Rect r, float rounding, Color32 fill) const;
    // An outline of `stroke.width` lying inside the rectangle's edge.
    void rect_stroke(Rect r, float rounding, Stroke stroke) const;
    void rect(Rect r, float rounding, Color32 fill, Stroke stroke) const {
        rect_filled(r, rounding, fill);
        rect_stroke(r, rounding, stroke);
    }
    // A soft rounded rectangle: full colour inside the rectangle shrunk by half
    // the blur width, fading to nothing at the rectangle grown by half of it.
    void blurred_rect(Rect r, float rounding, Color32 fill, float blur_width) const;
    void line_segment(Vec2 a, Vec2 b, Stroke stroke) const;
    void polyline(std::span<const Vec2> points, Stroke stroke, bool closed = false) const;
    void convex_polygon(std::span<const Vec2> points, Color32 fill) const;
    void circle_filled(Vec2 center, float radius, Color32 fill) const;
    void circle_stroke(Vec2 center, float radius, Stroke stroke) const;
    // One line of text placed by its anchor; returns the text's rectangle.
    Rect text(Vec2 pos, Align2 anchor, std::string_view text, FontId font, Color32 color) const;
    // One line of text with its top-left corner at `corner`, turned by `angle`
    // radians (clockwise on the screen) about that corner.
    void text_rotated(Vec2 corner, float angle, std::string_view text, FontId font,
                      Color32 color) const;
    // A texture drawn over the rectangle: uv (0,0)-(1,1) is the whole picture.
    void image(TextureId texture, Rect r, Rect uv, Color32 tint, float rounding = 0) const;

private:
    Context* ctx_;
    Layer layer_;
    Rect clip_;
    ImGuiWindow* window_ = nullptr;
};

} // namespace kelvane_ui::gui
